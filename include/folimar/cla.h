/* String list: an ordered, doubly linked list of owned, NUL-terminated strings,
 * known by its first node. The one container of folimar, part of the support
 * library's C interface.
 *
 * Out of memory: the functions that copy a string (IncluiLista, AnexaLista)
 * have no error result. When an allocation fails they write the line
 * "Memoria insuficiente" to standard error and end the process with exit
 * status 255, through exit(), so functions registered with atexit run. */
#ifndef FOLIMAR_SUPPORT_CLA_H
#define FOLIMAR_SUPPORT_CLA_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Lista {
    char *text;
    struct Lista *next;
    struct Lista *previous;
} Lista;

/* First node of the list that holds `l`; null for null. */
Lista *InicioLista(Lista *l);
/* Last node of the list that holds `l`; null for null. */
Lista *FimLista(Lista *l);
/* Appends a copy of `s` after the last node of the list that holds `l` and
 * returns the list's first node. Walks the list: use AnexaLista in loops. */
Lista *IncluiLista(Lista *l, const char *s);
/* Frees every node and text of the list that holds `l`; returns null. */
Lista *LiberaLista(Lista *l);

/* Appends a copy of the `n` bytes at `s` (a NUL is added) in constant time,
 * for lists that are grown in a loop: the caller keeps the head in `*inicio`
 * and the last node in `*fim` (both null for the empty list). Returns the new
 * node. The list is an ordinary Lista: the four functions above accept it. */
Lista *AnexaLista(Lista **inicio, Lista **fim, const char *s, size_t n);

#ifdef __cplusplus
}
#endif

#endif
