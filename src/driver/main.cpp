// KARVEL: displays the structure and the contents of dBase III+ table files.
#include "driver/driver.h"

int main(int argc, char** argv) {
  karvel::RUNMAIN(argc, argv);
}
