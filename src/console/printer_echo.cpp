#include "console/printer_echo.h"

#include <span>

#include "errors/break_check.h"
#include "errors/critical_errors.h"
#include "platform/dos.h"
#include "platform/printer.h"

namespace routecut {

PrinterEcho::PrinterEcho(Dos& dos, Printer* printer) : dos_(dos), printer_(printer) {}

void PrinterEcho::echo(std::string_view bytes) {
  if (!keyboard_control().printer_echo() || bytes.empty()) return;
  if (printer_ == nullptr) fail(critical_error::kNotReady);
  const std::optional<std::uint8_t> failure =
      printer_->print(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (failure) fail(*failure);
}

// The printer is a character device. The handler installed on the system
// is taken and put straight back, then called: it raises the run-time error.
void PrinterEcho::fail(std::uint8_t code) {
  const CriticalError failure{code, false, true};
  CriticalErrorHandler handler = dos_.exchange_critical_error_handler({});
  dos_.exchange_critical_error_handler(handler);
  if (handler) handler(failure);
  handle_critical_error(dos_, failure);
}

}  // namespace routecut
