#include "render/avisos.h"

#include "base/diag.h"

#include <map>
#include <mutex>

namespace {

// Sides may be drawn on several threads; their warnings meet here.
std::mutex trava;
std::map<std::string, long, std::less<>> por_tipo;
std::map<std::string, long, std::less<>> contados;
long total = 0;
bool silencio = false;

// Warnings of one kind written before the rest are only counted.
constexpr long kEscritosPorTipo = 5;
// Kinds of counted warnings kept by their text: a stream can make one kind
// per element name, and neither the table nor the summary may grow with it.
constexpr size_t kContadosPorNome = 100;
constexpr std::string_view kOutros = "avisos de outros tipos";

void Escreve(std::string_view texto) {
    Diz(texto);
}

}  // namespace

void Diz(std::string_view texto) {
    std::string linha(texto);
    linha += '\n';
    Mensagem(linha);
}

void Aviso(std::string_view tipo, std::string_view texto) {
    std::lock_guard<std::mutex> g(trava);
    ++total;
    auto it = por_tipo.find(tipo);
    if (it == por_tipo.end()) it = por_tipo.emplace(std::string(tipo), 0).first;
    const long n = ++it->second;
    if (silencio) return;
    if (n <= kEscritosPorTipo) Escreve(std::string("Aviso: ") + std::string(texto));
    if (n == kEscritosPorTipo)
        Escreve("Aviso: os proximos avisos deste tipo serao apenas contados");
}

void AvisoContado(std::string_view descricao) {
    std::lock_guard<std::mutex> g(trava);
    ++total;
    auto it = contados.find(descricao);
    if (it == contados.end()) {
        if (contados.size() >= kContadosPorNome) descricao = kOutros;
        it = contados.find(descricao);
        if (it == contados.end()) it = contados.emplace(std::string(descricao), 0).first;
    }
    ++it->second;
}

void EscreveAvisosContados() {
    std::lock_guard<std::mutex> g(trava);
    if (silencio) return;
    const auto linha = [](std::string_view descricao, long n) {
        Escreve("Aviso: " + std::string(descricao) + " (" + std::to_string(n) +
                (n == 1 ? " vez)" : " vezes)"));
    };
    for (const auto &[descricao, n] : contados)
        if (descricao != kOutros) linha(descricao, n);
    if (auto it = contados.find(kOutros); it != contados.end()) linha(kOutros, it->second);
}

long TotalAvisos() {
    std::lock_guard<std::mutex> g(trava);
    return total;
}

void SilenciaAvisos(bool s) {
    std::lock_guard<std::mutex> g(trava);
    silencio = s;
}

void ReiniciaAvisos() {
    std::lock_guard<std::mutex> g(trava);
    por_tipo.clear();
    contados.clear();
    total = 0;
    silencio = false;
}
