/*
 * Sorts an exception by rethrowing it and seeing which handler takes it, as an exception_ptr
 * cannot be inspected directly.
 */
#include "errors/resource_failure.h"

#include <new>
#include <system_error>

namespace routecut {

bool is_resource_failure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::system_error&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace routecut
