// The program driver; see driver.h. Until every module is in, the program only starts up
// and ends normally.
#include "driver/driver.h"

#include "platform/process.h"

namespace karvel {

void STARTUP(int argc, char** argv) { PLATINIT(argc, argv); }

void SETOPTS() {}

void RUNMAIN(int argc, char** argv) {
  STARTUP(argc, argv);
  SETOPTS();
  HALT(0);
}

}  // namespace karvel
