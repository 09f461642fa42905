// torquill-icon SIZE FILE.png: writes the program's icon at SIZE x SIZE pixels (a build step
// that makes the icons installed for the desktop).
#include "shell/appicon.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 16 || size > 1024) {
        std::fputs("usage: torquill-icon SIZE FILE.png (SIZE 16 to 1024)\n", stderr);
        return 2;
    }
    if (!renderApplicationIcon(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "torquill-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
