#include <iostream>

int main() {
    std::cerr << "torquill-sim: the virtual controller is not built yet\n";
    return 1;
}
