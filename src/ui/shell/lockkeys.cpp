/*
 * Fills the three lock key states from a single source per call, the X server's named indicators
 * or the LED entries in sysfs. They start as off, so whatever cannot be read is reported as off.
 */
#include "shell/lockkeys.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#ifdef TORQUILL_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace {

#ifdef TORQUILL_HAVE_X11
bool x11Indicator(Display* display, const char* name) {
    // With True the atom is only looked up, not created: a name the server does not know gives 0,
    // and no indicator can carry it.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0)
        return false;
    Bool on = False;
    return XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
}

bool readX11(LockKeyStates& states) {
    const auto* x11 = qGuiApp != nullptr
                          ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                          : nullptr;
    if (x11 == nullptr || x11->display() == nullptr)
        return false;
    Display* display = x11->display();
    states.capsLock = x11Indicator(display, "Caps Lock");
    states.numLock = x11Indicator(display, "Num Lock");
    states.scrollLock = x11Indicator(display, "Scroll Lock");
    return true;
}
#endif

// Whether any keyboard LED named "*::<function>" is lit.
bool ledLit(const QDir& leds, const QString& function) {
    const QStringList names =
        leds.entryList({QStringLiteral("*::") + function}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        QFile brightness(leds.filePath(name + QStringLiteral("/brightness")));
        // The file holds a decimal number and a line end. Text that is no number converts to 0 and
        // counts as unlit, like a file that cannot be opened.
        if (brightness.open(QIODevice::ReadOnly) && brightness.read(16).trimmed().toInt() > 0)
            return true;
    }
    return false;
}

} // namespace

LockKeyStates readLockKeyStates() {
    LockKeyStates states;
#ifdef TORQUILL_HAVE_X11
    // A successful X11 read is final, even with all three keys off.
    if (readX11(states))
        return states;
#endif
    const QDir leds(QStringLiteral("/sys/class/leds"));
    if (!leds.exists())
        return states;
    states.capsLock = ledLit(leds, QStringLiteral("capslock"));
    states.numLock = ledLit(leds, QStringLiteral("numlock"));
    states.scrollLock = ledLit(leds, QStringLiteral("scrolllock"));
    return states;
}
