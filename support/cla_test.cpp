/*
 * Checks the linked list of texts: appending, finding either end and freeing, starting from the
 * empty list, a middle node or the last one. Textos follows the next links to compare contents,
 * while ConfereLigacoes verifies the backward links that Textos would not notice. Lists are freed
 * at the end of each test that builds one.
 */
#include <folimar/cla.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Textos(Lista *l) {
    std::vector<std::string> v;
    for (Lista *no = l; no != nullptr; no = no->next)
        v.emplace_back(no->text);
    return v;
}

// Checks the link invariants: one first node, one last node, symmetric links.
void ConfereLigacoes(Lista *inicio) {
    // A failure here leaves only this helper; the calling test goes on.
    ASSERT_NE(inicio, nullptr);
    EXPECT_EQ(inicio->previous, nullptr);
    for (Lista *no = inicio; no->next != nullptr; no = no->next) {
        EXPECT_EQ(no->next->previous, no);
    }
}

TEST(ListaTest, AppendToEmptyGivesOneNodeList) {
    Lista *l = IncluiLista(nullptr, "a");
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->text, "a");
    EXPECT_EQ(l->next, nullptr);
    EXPECT_EQ(l->previous, nullptr);
    EXPECT_EQ(InicioLista(l), l);
    EXPECT_EQ(FimLista(l), l);
    EXPECT_EQ(LiberaLista(l), nullptr);
}

TEST(ListaTest, NullIsTheEmptyList) {
    EXPECT_EQ(InicioLista(nullptr), nullptr);
    EXPECT_EQ(FimLista(nullptr), nullptr);
    EXPECT_EQ(LiberaLista(nullptr), nullptr);
}

TEST(ListaTest, AppendThroughAnyNodeAppendsAtEndAndReturnsHead) {
    Lista *l = IncluiLista(nullptr, "a");
    l = IncluiLista(l, "b");
    l = IncluiLista(l, "c");
    Lista *meio = l->next;
    Lista *ultimo = FimLista(l);
    // Appending through a middle node must not cut the list or insert there: the text goes after
    // the last node, and the head comes back.
    EXPECT_EQ(IncluiLista(meio, "d"), l);
    // ultimo was the tail before "d" was added, so this append has to walk forward from it.
    EXPECT_EQ(IncluiLista(ultimo, ""), l);
    EXPECT_EQ(Textos(l), (std::vector<std::string>{"a", "b", "c", "d", ""}));
    ConfereLigacoes(l);
    EXPECT_EQ(InicioLista(ultimo), l);
    // Any node frees the whole list (leak checkers see the rest).
    EXPECT_EQ(LiberaLista(meio), nullptr);
}

TEST(ListaTest, AppendCopiesTheCallersBuffer) {
    char buf[] = "abc";
    Lista *l = IncluiLista(nullptr, buf);
    // Changing the buffer after the append shows that the node holds its own copy.
    buf[0] = 'x';
    EXPECT_STREQ(l->text, "abc");
    LiberaLista(l);
}

TEST(ListaTest, AnexaListaKeepsTailAndBuildsAnOrdinaryList) {
    Lista *inicio = nullptr;
    Lista *fim = nullptr;
    const std::string textos[] = {"um\n", "", "dois"};
    for (const auto &t : textos) {
        Lista *no = AnexaLista(&inicio, &fim, t.data(), t.size());
        // The new node is returned and also stored as the tail, ready for the next call.
        EXPECT_EQ(no, fim);
    }
    EXPECT_EQ(Textos(inicio), (std::vector<std::string>{"um\n", "", "dois"}));
    ConfereLigacoes(inicio);
    EXPECT_EQ(FimLista(inicio), fim);
    // The ordinary append still works on it.
    EXPECT_EQ(IncluiLista(fim, "tres"), inicio);
    // IncluiLista does not know about fim, which still points to "dois", so the new tail is looked
    // up from the head.
    EXPECT_STREQ(FimLista(inicio)->text, "tres");
    EXPECT_EQ(LiberaLista(inicio), nullptr);
}

TEST(ListaTest, AnexaListaCopiesOnlyTheGivenBytes) {
    Lista *inicio = nullptr;
    Lista *fim = nullptr;
    // The source has no terminator after the third byte; the copy must add its own.
    AnexaLista(&inicio, &fim, "abcdef", 3);
    EXPECT_STREQ(inicio->text, "abc");
    LiberaLista(inicio);
}

}  // namespace
