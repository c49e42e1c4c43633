// The menu command table. Commands other than Exit arrive with their subsystems.
#include "app/menu_commands.hpp"

#include "app/main_program.hpp"

namespace korvane {

void DispatchMenuCommand(int id, int& quitRequested) {
    switch (id) {
    case CMD_EXIT:
        HandleCloseRequest(quitRequested);
        break;
    default:
        break;
    }
}

}  // namespace korvane
