#pragma once

class QCheckBox;
class QDialog;
class QVBoxLayout;

// The foot of a box the program can show at start-up: the check box "Show this message at
// startup", checked as `shown`, and an OK button that accepts `box`.
QCheckBox* addStartupBoxFoot(QDialog& box, QVBoxLayout& layout, bool shown);
