#pragma once
// Errors as values. A Status is either ok or carries a message for the reader of a log or a
// support request; each layer may prepend its context ("ZIPCODES.DB: block 7: ...").

#include <string>
#include <utility>

namespace kelmora {

class [[nodiscard]] Status {
  public:
    enum class Code { Ok, Error, Corrupt, NotFound, Unsupported, InvalidArgument, WrongPassword };

    Status() = default;
    static Status ok() { return Status(); }
    static Status error(std::string message) { return {Code::Error, std::move(message)}; }
    static Status corrupt(std::string message) { return {Code::Corrupt, std::move(message)}; }
    static Status notFound(std::string message) { return {Code::NotFound, std::move(message)}; }
    static Status unsupported(std::string message) {
        return {Code::Unsupported, std::move(message)};
    }
    static Status invalidArgument(std::string message) {
        return {Code::InvalidArgument, std::move(message)};
    }
    static Status wrongPassword(std::string message) {
        return {Code::WrongPassword, std::move(message)};
    }

    bool isOk() const { return code_ == Code::Ok; }
    explicit operator bool() const { return isOk(); }
    Code code() const { return code_; }
    const std::string& message() const { return message_; }

    // Returns this status with "context: " put in front of its message.
    Status withContext(const std::string& context) const {
        if (isOk()) return *this;
        return {code_, context + ": " + message_};
    }

  private:
    Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}
    Code code_ = Code::Ok;
    std::string message_;
};

}  // namespace kelmora

// Returns from the calling function when the expression yields a failed Status.
#define KELMORA_RETURN_IF_ERROR(expr)                        \
    do {                                                     \
        ::kelmora::Status kelmora_status_ = (expr);          \
        if (!kelmora_status_.isOk()) return kelmora_status_; \
    } while (false)
