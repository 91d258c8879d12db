// A strings source may not include the console layer above it: this fails to compile.
#include "console/console.h"
