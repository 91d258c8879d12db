/*
 * Turns an error number into a thrown exception that carries it.
 */
#include "errors/run_time_error.h"

namespace routecut {

void raise_error(ErrorNumber number) {
  throw RunTimeError(number);
}

}  // namespace routecut
