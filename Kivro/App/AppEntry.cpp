#include "Kivro/App/KivroApp.h"

// What the program calls once it has loaded the app.
extern "C" __attribute__((visibility("default"))) int kivro_app_main(int argc, char** argv) {
    return kivro::KivroApp::main(argc, argv);
}
