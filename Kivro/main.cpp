#include "Kivro/App/KivroApp.h"

int main(int argc, char** argv) {
    return kivro::KivroApp::main(argc, argv);
}
