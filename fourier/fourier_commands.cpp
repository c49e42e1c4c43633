// The Fourier menu's command not yet built: Add atoms.
#include "fourier/fourier_commands.hpp"


namespace korvane {

void AddFourierAtoms() {}

}  // namespace korvane
