// A library in the program folder without the class-factory entry point.
extern "C" __attribute__((visibility("default"))) int QvTestNotAServer() {
    return 1;
}
