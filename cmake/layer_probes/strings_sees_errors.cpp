// A strings source may include the errors layer below it.
#include "errors/run_time_error.h"
