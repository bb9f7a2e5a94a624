// Starting a thread. A system that cannot start one more (no memory for its
// stack, a limit on threads reached) ends the run as running out of memory
// does (base/memoria.h): the message "Memoria insuficiente" and status 255,
// never an uncaught exception and an abort.
#pragma once

#include <system_error>
#include <thread>
#include <utility>

#include "base/memoria.h"

template <class F>
std::thread IniciaThread(F &&f) {
    try {
        return std::thread(std::forward<F>(f));
    } catch (const std::system_error &) {
        SemMemoria();
    }
}
