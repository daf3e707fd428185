#include "Autopilot.h"

#include "wire/FieldCodec.h"

namespace sim {

using namespace wire;

namespace {

FrameData frame(std::uint8_t type, std::size_t count)
{
    FrameData f;
    f.type = type;
    f.count = count;
    return f;
}

} // namespace

std::vector<FrameData> Autopilot::onCommand(const FrameBody &command)
{
    const int length = command.length();
    const std::uint8_t code = command[1];
    const int argCount = length - 4; // bytes after the code
    ++handled_;
    apply(code, command.bytes + 2, argCount);

    std::vector<FrameData> replies;
    FrameData ack = frame(0xFA, 2);
    *ack.at(2) = code;
    *ack.at(3) = (code == 0xC1 && argCount > 0) ? command[2] : 0; // route point index
    replies.push_back(ack);
    FrameData answer = readBack(code);
    if (answer.type)
        replies.push_back(answer);
    return replies;
}

void Autopilot::apply(std::uint8_t code, const std::uint8_t *a, int n)
{
    VehicleState &s = model_.state();
    auto arg = [a, n](int i) { return i < n ? a[i] : std::uint8_t(0); };
    auto word = [&arg](int i) { return (unsigned(arg(i)) << 8) | arg(i + 1); };
    switch (code) {
    case 0xD2: if (arg(0) <= 2) s.controlMode = static_cast<ControlMode>(arg(0)); break;
    case 0xD3: if (arg(0) == 1 || arg(0) == 2) s.navMode = static_cast<NavMode>(arg(0)); break;
    case 0xD4:
        if (arg(0) <= 2)
            s.autoMode = static_cast<AutoMode>(arg(0));
        else if (arg(0) == 3)
            s.autoLand = true;
        else
            s.autoMode = AUTO_NONE; // 0xFF cancels the automatic action
        break;
    case 0xD5: s.routeLoop = arg(0) != 0; break;
    case 0xD6: s.autoLand = arg(0) != 0; break;
    case 0xB4: model_.takePhotoNow(); break;
    case 0xB5: s.autoPhoto = arg(0) != 0; break;
    case 0x84: s.photoByDistance = arg(0) != 0; break;
    case 0x92: s.autoReturn = arg(0) != 0; break;
    case 0xA0: s.rcEnabled = arg(0) != 0; break;
    case 0xB8: s.rcSelectionDrrc = arg(0) != 0; break;

    case 0xB0: store_.targetSpeed = arg(0); s.targetSpeed = arg(0); break;
    case 0xB1: store_.targetAltitude = word(0); s.targetAltitude = word(0); break;
    case 0xB2: store_.circleRadius = word(0); break;
    case 0xB3: store_.photoInterval = word(0); break;
    case 0xE6: store_.cruiseThrottle = arg(0); break;
    case 0xA2: store_.photoDelay = word(0); break;
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5:
        for (int i = 0; i < 3; ++i)
            store_.gains[static_cast<std::size_t>((code - 0xE0) * 3 + i)] = arg(i);
        break;
    case 0xE7: store_.takeoffPitch = arg(0); break;
    case 0xE8: store_.takeoffThrottle = arg(0); break;
    case 0xE9: store_.takeoffSpeed = arg(0); break;
    case 0xD0: {
        // One byte a servo: 16 reversed, 1 normal.
        std::uint8_t bits = 0;
        for (int i = 0; i < 6; ++i)
            if (arg(i) == 16)
                bits |= static_cast<std::uint8_t>(1 << i);
        store_.servoReverse = bits;
        break;
    }
    case 0xD1: store_.mixing = arg(0); break;
    case 0x91: store_.telemetryRate = arg(0); break;
    case 0x90: store_.rcRate = arg(0); break;
    case 0x83: store_.installation = arg(0); break;
    case 0x86: ++store_.flashWrites; break;
    case 0x87: ++store_.routeWrites; break;
    default: break;
    }
}

FrameData Autopilot::readBack(std::uint8_t code) const
{
    switch (code) {
    case 0xBA: { // flight parameters
        FrameData f = frame(0xBB, 10);
        *f.at(2) = store_.targetSpeed;
        putU16(f.at(3), store_.targetAltitude);
        putU16(f.at(5), store_.circleRadius);
        putU16(f.at(7), store_.photoInterval);
        *f.at(9) = store_.cruiseThrottle;
        putU16(f.at(10), store_.photoDelay);
        return f;
    }
    case 0xEA: { // control gains and take-off parameters
        FrameData f = frame(0xEB, 22);
        for (std::size_t i = 0; i < store_.gains.size(); ++i)
            *f.at(2 + static_cast<int>(i)) = store_.gains[i];
        *f.at(21) = store_.takeoffPitch;
        *f.at(22) = store_.takeoffThrottle;
        *f.at(23) = store_.takeoffSpeed;
        return f;
    }
    case 0xDA: {
        FrameData f = frame(0xDB, 1);
        *f.at(2) = store_.servoReverse;
        return f;
    }
    case 0xDC: {
        FrameData f = frame(0xDD, 1);
        *f.at(2) = store_.mixing;
        return f;
    }
    case 0x80: { // gyro self-test: passed, small residual rates
        FrameData f = frame(0x81, 4);
        *f.at(2) = 1;
        *f.at(3) = static_cast<std::uint8_t>(static_cast<std::int8_t>(-3));
        *f.at(4) = 2;
        *f.at(5) = 0;
        return f;
    }
    default:
        return FrameData {};
    }
}

} // namespace sim
