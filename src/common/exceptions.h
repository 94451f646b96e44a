// The error classes the program raises, each with its exact message.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <utility>

namespace tovrel {

// Root of every error the program raises; holds the message.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

// A failed OS call; carries the OS error code (0 when the OS reported none).
class EOSError : public Exception {
public:
    EOSError(std::string message, int32_t code) : Exception(std::move(message)), OSErrorCode(code) {}
    int32_t OSErrorCode;
};

class EReadError : public Exception {
public:
    using Exception::Exception;
};

// "Def file is invalid": the DEF container or a frame does not fit its data.
class EDefInvalid : public EReadError {
public:
    EDefInvalid() : EReadError("Def file is invalid") {}
};

// The file stream's short read.
class EStreamReadError : public EReadError {
public:
    EStreamReadError() : EReadError("Stream read error") {}
};

class EFOpenError : public Exception {
public:
    // "Cannot open file "%s". %s" with the full path and the OS's text.
    EFOpenError(const std::string& fullPath, const std::string& reason)
        : Exception("Cannot open file \"" + fullPath + "\". " + reason) {}
};

class EFCreateError : public Exception {
public:
    // "Cannot create file "%s". %s" with the full path and the OS's text.
    EFCreateError(const std::string& fullPath, const std::string& reason)
        : Exception("Cannot create file \"" + fullPath + "\". " + reason) {}
};

class ELodException : public Exception {
public:
    using Exception::Exception;
};

// zlib's layer reports every damaged stream as "error".
class ECompressionError : public Exception {
public:
    ECompressionError() : Exception("error") {}
};

class EAssertionFailed : public Exception {
public:
    // "Assertion failure (SOURCE, line N)"
    EAssertionFailed(const std::string& source, int line)
        : Exception("Assertion failure (" + source + ", line " + std::to_string(line) + ")") {}
};

class ERangeError : public Exception {
public:
    ERangeError() : Exception("Range check error") {}
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
};

// The bitmap's own refusals ("Scan line index out of range").
class EInvalidGraphicOperation : public Exception {
public:
    using Exception::Exception;
};

// An image (LOD image) whose data do not hold what its head promises.
class EInvalidImage : public Exception {
public:
    using Exception::Exception;
};

// A sprite whose container or frame does not fit its data.
[[noreturn]] inline void RaiseDefInvalid() { throw EDefInvalid(); }

// The file stream's short read, raised by every reader of a stream that ends too soon.
[[noreturn]] inline void RaiseStreamReadError() { throw EStreamReadError(); }

// Runs f and returns what it returns; the standard library's allocation
// failure leaves it as the program's own EOutOfMemory ("Out of memory").
template <class F>
decltype(auto) RaisingOutOfMemory(F&& f) {
    try {
        return std::forward<F>(f)();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

// The same, and every other standard exception leaves as an Exception with
// its message: what reaches the error box is always one of the program's own.
template <class F>
decltype(auto) WithOwnErrors(F&& f) {
    try {
        return RaisingOutOfMemory(std::forward<F>(f));
    } catch (const Exception&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(e.what());
    }
}

// The message of the exception being handled (call it inside a catch): the
// program's own message; "Out of memory" for an allocation failure; the
// text of another standard exception; "Unknown exception" for anything else.
inline std::string CurrentExceptionMessage() {
    try {
        WithOwnErrors([] { throw; });
    } catch (const Exception& e) {
        return e.Message();
    } catch (...) {
    }
    return "Unknown exception";
}

}  // namespace tovrel
