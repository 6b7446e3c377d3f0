// The one error type of the system. A routine that fails throws it with the
// number and description that the error log prints; the error trap at the
// routine's edge catches it and hands it to the library's error handlers.
#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

class AppError : public std::runtime_error {
public:
    AppError(long number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description) {}

    long number() const { return number_; }
    const QString& description() const { return description_; }

private:
    long number_;
    QString description_;
};

// The number and description of the error being handled right now, the way a
// trap sees it: inside a catch block it is the caught error, elsewhere 0 and "".
struct ErrorInfo {
    long number = 0;
    QString description;
};
ErrorInfo currentError();

}  // namespace platform
