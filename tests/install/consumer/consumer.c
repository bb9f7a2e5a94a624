/* A C program built against the installed support library. It builds a
 * string list, walks it and prints its texts, one a line. */
#include <folimar/cla.h>

#include <stdio.h>

int main(void)
{
    const char *textos[] = {"um", "dois", "tres"};
    Lista *lista = NULL;
    for (size_t i = 0; i < sizeof textos / sizeof textos[0]; ++i)
        lista = IncluiLista(lista, textos[i]);
    for (Lista *no = InicioLista(FimLista(lista)); no != NULL; no = no->next)
        printf("%s\n", no->text);
    lista = LiberaLista(lista);
    return lista == NULL ? 0 : 1;
}
