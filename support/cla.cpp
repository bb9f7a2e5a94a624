/*
 * Keeps texts in a doubly linked list whose nodes own copies of them. Null is the empty list, and
 * any node can stand for the whole list, since the functions walk the links to the end they need.
 * AnexaLista avoids that walk by using the caller's head and tail pointers.
 */
#include <folimar/cla.h>

#include <cstdlib>
#include <cstring>

#include "base/memoria.h"

namespace {

// The list has no error result: an allocation that fails ends the process
// (see cla.h).

Lista *NovoNo(const char *s, size_t n) {
    // calloc leaves both links null, which marks the node as first and last until it is joined to
    // a list.
    auto *no = static_cast<Lista *>(std::calloc(1, sizeof(Lista)));
    if (no == nullptr) SemMemoria();
    no->text = static_cast<char *>(std::malloc(n + 1));
    if (no->text == nullptr) SemMemoria();
    if (n > 0) std::memcpy(no->text, s, n);
    no->text[n] = '\0';
    return no;
}

}  // namespace

extern "C" {

Lista *InicioLista(Lista *l) {
    if (l == nullptr) return nullptr;
    while (l->previous != nullptr)
        l = l->previous;
    return l;
}

Lista *FimLista(Lista *l) {
    if (l == nullptr) return nullptr;
    while (l->next != nullptr)
        l = l->next;
    return l;
}

Lista *IncluiLista(Lista *l, const char *s) {
    Lista *no = NovoNo(s, std::strlen(s));
    if (l == nullptr) return no;
    Lista *ultimo = FimLista(l);
    ultimo->next = no;
    no->previous = ultimo;
    return InicioLista(ultimo);
}

Lista *LiberaLista(Lista *l) {
    Lista *no = InicioLista(l);
    while (no != nullptr) {
        // The link is read before the node that holds it is freed.
        Lista *seguinte = no->next;
        std::free(no->text);
        std::free(no);
        no = seguinte;
    }
    return nullptr;
}

Lista *AnexaLista(Lista **inicio, Lista **fim, const char *s, size_t n) {
    Lista *no = NovoNo(s, n);
    if (*inicio == nullptr) {
        *inicio = no;
    } else {
        // A null tail with a non-empty list is accepted: the tail is then found from the head.
        Lista *ultimo = *fim != nullptr ? *fim : FimLista(*inicio);
        ultimo->next = no;
        no->previous = ultimo;
    }
    *fim = no;
    return no;
}

}  // extern "C"
