/*
 * Checks where diagnostic lines go by installing functions that append to three strings and
 * comparing the strings afterwards. The installed destination is shared by the whole process, so
 * the fixture empties the strings before a test and uninstalls the functions after it.
 */
#include "base/diag.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string traco;
std::string registro;
std::string mensagens;

class Diag : public ::testing::Test {
  protected:
    void SetUp() override {
        traco.clear();
        registro.clear();
        mensagens.clear();
    }
    void TearDown() override { DefineDestinoDiag(DestinoDiag{}); }
};

TEST_F(Diag, EachKindOfLineGoesToItsOwnDestination) {
    DestinoDiag d;
    // A lambda without captures converts to the plain function pointer this field holds, which is
    // why the strings live at namespace scope.
    d.trace = [](std::string_view l) { traco += l; };
    d.log = [](std::string_view l) { registro += l; };
    d.mensagem = [](std::string_view l) { mensagens += l; };
    DefineDestinoDiag(d);

    Trace("fixo\n");
    Trace("valor [%d]\n", 7);
    TraceValor("texto", "a\\'e");
    TraceValor("vazio", "");
    LogDbg("PAGINA %lu\n", 12ul);
    Mensagem("Erro qualquer\n");
    // A line longer than any stack buffer is written whole.
    const std::string longo(2000, 'x');
    // At 2001 bytes this line passes the 512 of Formata, and the next, at 2005, the 600 of
    // TraceValor, so both leave the stack.
    Trace("%s\n", longo.c_str());
    TraceValor("n", longo);

    EXPECT_EQ(traco,
              "fixo\nvalor [7]\ntexto [a\\'e]\nvazio []\n" + longo + "\nn [" + longo + "]\n");
    EXPECT_EQ(registro, "PAGINA 12\n");
    EXPECT_EQ(mensagens, "Erro qualquer\n");
}

TEST_F(Diag, NothingInstalledWritesNoTraceNoLogAndMessagesToStandardError) {
    DestinoDiag antes;
    antes.trace = [](std::string_view l) { traco += l; };
    DefineDestinoDiag(antes);
    const DestinoDiag devolvido = DefineDestinoDiag(DestinoDiag{});
    EXPECT_EQ(devolvido.trace, antes.trace);

    ::testing::internal::CaptureStderr();
    Trace("nada\n");
    TraceValor("nada", "x");
    LogDbg("nada\n");
    Mensagem("Erro na abertura do arquivo [x]\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Erro na abertura do arquivo [x]\n");
    EXPECT_TRUE(traco.empty());
}

}  // namespace
