// What the library face raises: the core's errors turned into the face's
// classes, their explanations kept word for word.
#pragma once

#include <utility>

#include "common/exceptions.h"
#include "tovrel/error.h"

namespace tovrel::library {

// Runs f; an error of the core leaves it as the face's class E (FileError
// for a failed OS call), with the message the command line would print.
template <class E, class F>
decltype(auto) Translated(F&& f) {
    try {
        return std::forward<F>(f)();
    } catch (const Error&) {
        throw;
    } catch (const EOSError&) {
        throw FileError(CurrentExceptionMessage());
    } catch (const EFOpenError&) {
        throw FileError(CurrentExceptionMessage());
    } catch (const EFCreateError&) {
        throw FileError(CurrentExceptionMessage());
    } catch (...) {
        throw E(CurrentExceptionMessage());
    }
}

}  // namespace tovrel::library
