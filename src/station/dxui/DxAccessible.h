#pragma once
// How the station's own controls present themselves to screen readers and
// automation: a Dx button with its lit and pending states, and the spoken
// texts of the painted surfaces. Qt's own controls keep Qt's interfaces.

class QWidget;

// Puts the station's interfaces in place; safe to call more than once.
void installDxAccessibility();

// Makes sure `control` is presented by the station's interface: while a
// screen reader listens, Qt may have made a plain one for it while it was
// still being constructed. Called at the end of the constructors.
void adoptStationInterface(QWidget *control);

// Gives every control under `root` that has an identifier (a numeric
// objectName) that identifier as its accessible description, so that tools
// outside the process find a control by page and identifier.
void describeIdentifiers(QWidget *root);
