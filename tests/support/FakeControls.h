/*
 * Records what the telemetry decoder tells its receivers, so tests can inspect it afterwards.
 * FakeControls keeps one map per kind of call, keyed by page and control id, and hands out
 * FakeButton senders only for buttons a test created first with button(). FakeMap appends each
 * aircraft update, leg and photo mark in call order and answers the return-point query from fields
 * the test sets. FakeRecorder keeps each frame's tag and length and drops its body.
 */
#pragma once
// Stand-ins for the receivers the toolkit, map and recorder issues bring:
// each remembers what it was told so tests can check the decoder's calls.

#include "telemetry/TelemetryReceivers.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

// A button starts acknowledged. Each setAcknowledged call counts a redraw, even when the value
// does not change.
struct FakeButton : CommandSender {
    bool ack = true;
    QString text;
    int redraws = 0;
    explicit FakeButton(QString caption = {}) : text(std::move(caption)) {}
    bool acknowledged() const override { return ack; }
    void setAcknowledged(bool a) override
    {
        ack = a;
        ++redraws;
    }
    QString caption() const override { return text; }
};

struct FakeControls : ControlSurface {
    using Key = std::pair<int, int>;
    std::map<Key, std::unique_ptr<FakeButton>> buttons;
    std::map<Key, bool> lit;
    std::map<Key, QString> litCaption;
    std::map<Key, bool> twoState;
    std::map<Key, QString> texts;
    std::map<Key, bool> checked;
    std::map<Key, int> selected;

    // Creates the button on the first call for a page and id. Later calls return the same one and
    // ignore caption.
    FakeButton &button(int page, int id, const QString &caption = {})
    {
        auto &slot = buttons[{page, id}];
        if (!slot)
            slot = std::make_unique<FakeButton>(caption);
        return *slot;
    }
    CommandSender *sender(int page, int id) override
    {
        auto it = buttons.find({page, id});
        // Controls never made through button() have no sender, so a test can check how the decoder
        // handles a missing control.
        return it == buttons.end() ? nullptr : it->second.get();
    }
    void setLit(int page, int id, bool on) override { lit[{page, id}] = on; }
    void setLit(int page, int id, bool on, const QString &set, const QString &clear) override
    {
        lit[{page, id}] = on;
        // Records whichever of the two captions the on flag selects.
        litCaption[{page, id}] = on ? set : clear;
    }
    void setTwoStateText(int page, int id, bool state) override { twoState[{page, id}] = state; }
    QString controlText(int page, int id) const override
    {
        // A button's own caption takes precedence over any text set through setControlText for the
        // same key.
        auto b = buttons.find({page, id});
        if (b != buttons.end())
            return b->second->text;
        auto it = texts.find({page, id});
        return it == texts.end() ? QString() : it->second;
    }
    void setControlText(int page, int id, const QString &text) override { texts[{page, id}] = text; }
    void setChecked(int page, int id, bool c) override { checked[{page, id}] = c; }
    void selectEntry(int page, int id, int index) override { selected[{page, id}] = index; }
};

struct FakeMap : MapSink {
    struct Aircraft {
        double heading;
        int altitude;
        double latitude, longitude;
    };
    struct Leg {
        double startLon, startLat, endLon, endLat;
        int altitude;
    };
    std::vector<Aircraft> aircraft;
    std::vector<Leg> legs;
    std::vector<std::pair<double, double>> photos; // longitude, latitude
    bool hasReturnPoint = false;
    double returnLon = 0, returnLat = 0;

    void UpdateAircraft(double h, int alt, double lat, double lon) override { aircraft.push_back({h, alt, lat, lon}); }
    void SetCurrentLeg(double slon, double slat, double elon, double elat, int alt) override
    {
        // The leg is stored longitude before latitude, in the order SetCurrentLeg takes them.
        legs.push_back({slon, slat, elon, elat, alt});
    }
    void AddPhotoMark(double lon, double lat) override { photos.emplace_back(lon, lat); }
    bool returnPoint(double &lon, double &lat) const override
    {
        // Both coordinates are written even when no return point is set; only the return value
        // tells the caller whether to use them.
        lon = returnLon;
        lat = returnLat;
        return hasReturnPoint;
    }
};

struct FakeRecorder : FrameRecorder {
    std::vector<std::pair<std::string, int>> lines;
    void record(const char *tag, int length, const wire::FrameBody &) override { lines.emplace_back(tag, length); }
};
