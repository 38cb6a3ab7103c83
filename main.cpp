// The tutorial's entry point.
#include "menu/menu.hpp"
#include "platform/posix/posix_platform.hpp"

int main(int argc, char** argv) {
    platform::posix::start(argc, argv);
    menu::runMainMenu();
}
