#include "AppError.h"

#include <exception>
#include <new>

namespace platform {

ErrorInfo currentError()
{
    std::exception_ptr pending = std::current_exception();
    if (!pending)
        return {};
    try {
        std::rethrow_exception(pending);
    } catch (const AppError& e) {
        return {e.number(), e.description()};
    } catch (const std::bad_alloc&) {
        return {7, QStringLiteral("Out of memory")};
    } catch (const std::exception& e) {
        // Faults of the language's own library count as an invalid call.
        return {5, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {5, QStringLiteral("Unknown error")};
    }
}

}  // namespace platform
