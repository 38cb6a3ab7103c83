// The tutorial's entry point.
#include "menu/menu.hpp"
#include "platform/posix/posix_platform.hpp"
#include "platform/posix/process.hpp"

int main(int argc, char** argv) {
    platform::posix::setCommandLine(argc, argv);
    platform::posix::start(argc, argv);
    menu::runMainMenu();
}
