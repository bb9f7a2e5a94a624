#include "render/desenho/avisos.h"

#include "base/descritores.h"
#include "base/diag.h"

#include <charconv>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Sides may be drawn on several threads; their warnings meet here.
std::mutex trava;
std::map<std::string, long, std::less<>> por_tipo;
std::map<std::string, long, std::less<>> contados;
long total = 0;
bool silencio = false;
thread_local bool fora_da_parte = false;
thread_local long arquivo_em_foco = 0;
std::map<long, AvisosDoArquivo> por_arquivo;

void ContaNoArquivo(std::string_view texto) {
    if (arquivo_em_foco == 0) return;
    AvisosDoArquivo &a = por_arquivo[arquivo_em_foco];
    if (a.total++ == 0) a.primeiro = texto;
}

// The record of a worker: the warnings it would have written, in order.
bool gravando = false;
std::vector<std::pair<std::string, std::string>> gravados;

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
    // An error met with no descriptor left is that, whatever the call that
    // met it (a temporary file not made, a read, a font not loaded).
    if (linha.starts_with("Erro") && linha.find(kSemDescritores) == std::string::npos &&
        SemDescritores()) {
        linha += "; ";
        linha += kSemDescritores;
    }
    linha += '\n';
    Mensagem(linha);
}

void Aviso(std::string_view tipo, std::string_view texto) {
    if (fora_da_parte) return;
    std::lock_guard<std::mutex> g(trava);
    ++total;
    ContaNoArquivo(texto);
    auto it = por_tipo.find(tipo);
    if (it == por_tipo.end()) it = por_tipo.emplace(std::string(tipo), 0).first;
    const long n = ++it->second;
    if (gravando) {
        if (n <= kEscritosPorTipo) gravados.emplace_back(tipo, texto);
        return;
    }
    if (silencio) return;
    if (n <= kEscritosPorTipo) Escreve(std::string("Aviso: ") + std::string(texto));
    if (n == kEscritosPorTipo)
        Escreve("Aviso: os proximos avisos deste tipo serao apenas contados");
}

void AvisoContado(std::string_view descricao) {
    if (fora_da_parte) return;
    std::lock_guard<std::mutex> g(trava);
    ++total;
    ContaNoArquivo(descricao);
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

void AvisosForaDaParte(bool fora) {
    fora_da_parte = fora;
}

void FocoDoArquivo(long arquivo) {
    arquivo_em_foco = arquivo;
}

AvisosDoArquivo AvisosDe(long arquivo) {
    std::lock_guard<std::mutex> g(trava);
    auto it = por_arquivo.find(arquivo);
    if (it == por_arquivo.end()) return {};
    AvisosDoArquivo a = std::move(it->second);
    por_arquivo.erase(it);
    return a;
}

namespace {

// Fields of the record: tabs, line feeds and backslashes escaped.
void AnexaCampo(std::string &r, std::string_view campo) {
    for (char c : campo) {
        if (c == '\\' || c == '\t' || c == '\n') {
            r += '\\';
            c = c == '\t' ? 't' : c == '\n' ? 'n' : c;
        }
        r += c;
    }
}

std::string LeCampo(std::string_view campo) {
    std::string s;
    for (size_t i = 0; i < campo.size(); ++i) {
        char c = campo[i];
        if (c == '\\' && i + 1 < campo.size()) {
            c = campo[++i];
            c = c == 't' ? '\t' : c == 'n' ? '\n' : c;
        }
        s += c;
    }
    return s;
}

void AnexaLinha(std::string &r, char tipo, std::string_view a, std::string_view b) {
    r += tipo;
    r += '\t';
    AnexaCampo(r, a);
    r += '\t';
    AnexaCampo(r, b);
    r += '\n';
}

}  // namespace

void GravaAvisos() {
    std::lock_guard<std::mutex> g(trava);
    gravando = true;
}

std::string AvisosGravados() {
    std::lock_guard<std::mutex> g(trava);
    std::string r;
    for (const auto &[tipo, texto] : gravados)
        AnexaLinha(r, 'a', tipo, texto);
    for (const auto &[tipo, n] : por_tipo)
        AnexaLinha(r, 't', tipo, std::to_string(n));
    for (const auto &[descricao, n] : contados)
        AnexaLinha(r, 'c', descricao, std::to_string(n));
    return r;
}

bool ReproduzAvisos(std::string_view registro) {
    std::map<std::string, long, std::less<>> reproduzidos;
    while (!registro.empty()) {
        const size_t fim = registro.find('\n');
        if (fim == std::string_view::npos) return false;
        const std::string_view linha = registro.substr(0, fim);
        registro.remove_prefix(fim + 1);
        const size_t t1 = linha.find('\t');
        const size_t t2 = t1 == std::string_view::npos ? t1 : linha.find('\t', t1 + 1);
        if (t1 != 1 || t2 == std::string_view::npos) return false;
        const std::string a = LeCampo(linha.substr(2, t2 - 2));
        const std::string_view b = linha.substr(t2 + 1);
        if (linha[0] == 'a') {
            Aviso(a, LeCampo(b));
            ++reproduzidos[a];
            continue;
        }
        long n = 0;
        auto [p, e] = std::from_chars(b.data(), b.data() + b.size(), n);
        if (e != std::errc() || p != b.data() + b.size() || n < 0) return false;
        std::lock_guard<std::mutex> g(trava);
        if (linha[0] == 't') {
            // The ones past the first few were only counted.
            const long resto = n - reproduzidos[a];
            if (resto < 0) return false;
            por_tipo[a] += resto;
            total += resto;
        } else if (linha[0] == 'c') {
            contados[a] += n;
            total += n;
        } else {
            return false;
        }
    }
    return true;
}

void ReiniciaAvisos() {
    std::lock_guard<std::mutex> g(trava);
    por_tipo.clear();
    contados.clear();
    gravados.clear();
    por_arquivo.clear();
    gravando = false;
    total = 0;
    silencio = false;
    // The calling thread's own marks too: a part that ended on sides of
    // another part would otherwise drop every warning after it.
    fora_da_parte = false;
    arquivo_em_foco = 0;
}
