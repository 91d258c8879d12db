/*
 * Picks between two errors for a refused access by asking the system for the cause.
 */
#include "files/access_refusal.h"

#include "errors/critical_errors.h"

namespace routecut {

ErrorNumber access_refusal_error(Dos& dos) {
  return sharing_or_lock_violation(dos) ? error::kPermissionDenied : error::kPathFileAccessError;
}

}  // namespace routecut
