// Starting a thread. A system that cannot start one more (no memory for its
// stack, a limit on threads reached) ends the run as running out of memory
// does (base/memoria.h): the message "Memoria insuficiente" and status 255,
// never an uncaught exception and an abort. So does a thread whose work
// meets a std::bad_alloc that no new handler saw (a C library that says it
// has no memory, as libxml2 does when it cannot make a parser).
#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "base/memoria.h"

template <class F>
std::thread IniciaThread(F &&f) {
    auto guardada = [f = std::forward<F>(f)]() mutable {
        try {
            f();
        } catch (const std::bad_alloc &) {
            SemMemoria();
        }
    };
    try {
        return std::thread(std::move(guardada));
    } catch (const std::system_error &) {
        SemMemoria();
    }
}
