/*
 * Reads PDF values by recursive descent over a window of bytes: LeValor looks at the first byte
 * and hands over to the reader of that kind, which comes back to LeValor for nested items. The
 * readers share one position, `p_`, and one flag, `curto_`, which is set when the window ends
 * before the file does. A false result therefore has two meanings, and the caller must look at
 * Curto to tell a short window from damage. The free functions work on what was read, resolving
 * escapes only when a name is compared or a text is wanted.
 */
#include "render/pdf/lexico_pdf.h"

namespace {

// Nested lists and dictionaries: cairo's go a few levels deep.
constexpr int kProfundidade = 64;

bool Delimitador(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

// An empty word is not a number; Palavra gives one at a delimiter.
bool Digitos(std::string_view w) {
    return !w.empty() && w.find_first_not_of("0123456789") == std::string_view::npos;
}

// A number as the file writes one: a sign, digits, at most one point.
bool NumeroValido(std::string_view w) {
    // `w` must not be empty: LeNumeroOuRef is entered only at a regular byte, so its word has at
    // least one. "4." and ".5" pass, while "-" and "." fail for want of a digit.
    size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
    bool digito = false, ponto = false;
    for (; i < w.size(); ++i) {
        if (w[i] >= '0' && w[i] <= '9') {
            digito = true;
        } else if (w[i] == '.' && !ponto) {
            ponto = true;
        } else {
            return false;
        }
    }
    return digito;
}

int Hex(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

}  // namespace

bool EspacoPdf(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool RegularPdf(char c) {
    return !EspacoPdf(c) && !Delimitador(c);
}

std::string NomeLido(std::string_view nome) {
    std::string s;
    // Starts at 1 to drop the slash. A '#' without two hexadecimal digits after it stays as it is,
    // so "/A#42#4" gives "AB#4".
    for (size_t i = 1; i < nome.size(); ++i) {
        if (nome[i] == '#' && i + 2 < nome.size() && Hex(nome[i + 1]) >= 0 &&
            Hex(nome[i + 2]) >= 0) {
            s += static_cast<char>(Hex(nome[i + 1]) * 16 + Hex(nome[i + 2]));
            i += 2;
        } else {
            s += nome[i];
        }
    }
    return s;
}

const Valor *Chave(const Valor &dicionario, std::string_view chave) {
    if (dicionario.tipo != Valor::Tipo::Dicionario) return nullptr;
    const Valor *achado = nullptr;
    // Keeps going after a match so that the last one wins. The result points into `dicionario` and
    // lasts only as long as its items are left alone.
    for (size_t i = 0; i + 1 < dicionario.itens.size(); i += 2)
        if (NomeLido(dicionario.itens[i].texto) == chave) achado = &dicionario.itens[i + 1];
    return achado;
}

bool EhNome(const Valor *v, std::string_view nome) {
    return v != nullptr && v->tipo == Valor::Tipo::Nome && NomeLido(v->texto) == nome;
}

bool Inteiro(const Valor *v, long &n) {
    // Fifteen characters at most, so the sum below cannot overflow a 64-bit long. `n` may hold a
    // partial sum after a refusal: "1.0" leaves 1 in it.
    if (v == nullptr || v->tipo != Valor::Tipo::Atomo || v->texto.empty() || v->texto.size() > 15)
        return false;
    size_t i = v->texto[0] == '+' ? 1 : 0;
    if (i == v->texto.size()) return false;
    n = 0;
    for (; i < v->texto.size(); ++i) {
        if (v->texto[i] < '0' || v->texto[i] > '9') return false;
        n = n * 10 + (v->texto[i] - '0');
    }
    return true;
}

std::string TextoLiteral(std::string_view s) {
    std::string r;
    // The bounds leave out the outer parentheses.
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] != '\\') {
            r += s[i];
            continue;
        }
        // Now at the byte after the backslash; if that is the closing parenthesis, there is
        // nothing to escape.
        if (++i + 1 >= s.size()) break;
        const char c = s[i];
        switch (c) {
            case 'n':
                r += '\n';
                break;
            case 'r':
                r += '\r';
                break;
            case 't':
                r += '\t';
                break;
            case 'b':
                r += '\b';
                break;
            case 'f':
                r += '\f';
                break;
            // A backslash before a line end joins the lines: nothing is added, and CR LF counts as
            // one end.
            case '\r':
                if (i + 2 < s.size() && s[i + 1] == '\n') ++i;
                break;
            case '\n':
                break;
            default:
                if (c >= '0' && c <= '7') {
                    int v = 0;
                    // One to three octal digits: "\101" is 64 + 0 + 1 = 65, "A", and "\7x" stops
                    // at the x.
                    for (int k = 0; k < 3 && i + 1 < s.size() && s[i] >= '0' && s[i] <= '7';
                         ++k, ++i)
                        v = v * 8 + (s[i] - '0');
                    // The loop stands one past the last digit and the outer loop advances again,
                    // so without this step the next byte would be lost.
                    --i;
                    // Three digits can reach 511; only the low eight bits are kept.
                    r += static_cast<char>(v & 0xff);
                } else {
                    r += c;
                }
        }
    }
    return r;
}

void Analisador::PulaEspacos() {
    while (p_ < s_.size()) {
        if (EspacoPdf(s_[p_])) {
            ++p_;
        } else if (s_[p_] == '%') {
            // Stops at the line end, which the next turn skips as a space.
            while (p_ < s_.size() && s_[p_] != '\n' && s_[p_] != '\r')
                ++p_;
        } else {
            return;
        }
    }
}

std::string_view Analisador::Palavra() {
    PulaEspacos();
    const size_t inicio = p_;
    while (p_ < s_.size() && RegularPdf(s_[p_]))
        ++p_;
    // A word that touches the window's end may go on beyond it. It is still returned, so callers
    // must look at `curto_` before trusting it.
    if (p_ == s_.size() && !ate_o_fim_) curto_ = true;
    return s_.substr(inicio, p_ - inicio);
}

long Analisador::Numero() {
    const std::string_view w = Palavra();
    if (w.size() > 15 || !Digitos(w)) return -1;
    long n = 0;
    for (const char c : w)
        n = n * 10 + (c - '0');
    return n;
}

bool Analisador::Acabou() {
    // The one answer to running out of bytes: always false, and marked short only when the file
    // goes on after the window.
    if (!ate_o_fim_) curto_ = true;
    return false;
}

// The items of a list, the window at its '[', each to `poe` (false: damage).
template <typename Poe>
bool Analisador::LeItens(int profundidade, const Poe &poe) {
    ++p_;
    for (;;) {
        PulaEspacos();
        if (p_ >= s_.size()) return Acabou();
        if (s_[p_] == ']') {
            ++p_;
            return true;
        }
        // A new Valor for each item, since LeValor appends to `itens` without clearing it.
        Valor item;
        if (!LeValor(item, profundidade + 1) || !poe(item)) return false;
    }
}

bool Analisador::LeValor(Valor &v, int profundidade) {
    // Bounds the recursion, so that a long run of '[' cannot exhaust the stack. Depths 0 to 64
    // pass, which is 65 levels.
    if (profundidade > kProfundidade) return false;
    PulaEspacos();
    if (p_ >= s_.size()) return Acabou();
    const char c = s_[p_];
    if (c == '/') {
        const size_t inicio = p_++;
        while (p_ < s_.size() && RegularPdf(s_[p_]))
            ++p_;
        // "/Kid" at the window's end may be the start of "/Kids".
        if (p_ == s_.size() && !ate_o_fim_) return Acabou();
        v.tipo = Valor::Tipo::Nome;
        v.texto = std::string(s_.substr(inicio, p_ - inicio));
        return true;
    }
    if (c == '(') return LeLiteral(v);
    // A '<' that is the window's last byte falls to LeHexadecimal, which runs out of bytes at once
    // and reports it, so the doubt is settled with a larger window.
    if (c == '<' && p_ + 1 < s_.size() && s_[p_ + 1] == '<') return LeDicionario(v, profundidade);
    if (c == '<') return LeHexadecimal(v);
    if (c == '[') {
        v.tipo = Valor::Tipo::Lista;
        return LeItens(profundidade, [&v](Valor &item) {
            v.itens.push_back(std::move(item));
            return true;
        });
    }
    if (!RegularPdf(c)) return false;
    return LeNumeroOuRef(v);
}

bool Analisador::LeDicionario(Valor &v, int profundidade) {
    p_ += 2;
    v.tipo = Valor::Tipo::Dicionario;
    for (;;) {
        PulaEspacos();
        // Two bytes are needed to recognise ">>", so a single one left is already too few.
        if (p_ + 1 >= s_.size()) return Acabou();
        if (s_[p_] == '>' && s_[p_ + 1] == '>') {
            p_ += 2;
            return true;
        }
        Valor chave, valor;
        if (s_[p_] != '/' || !LeValor(chave, profundidade + 1)) return false;
        // Only the outermost dictionary's /Kids is collected, and an escaped spelling such as
        // "/Ki#64s" counts too.
        if (kids_ != nullptr && profundidade == 0 && NomeLido(chave.texto) == "Kids") {
            PulaEspacos();
            if (p_ >= s_.size()) return Acabou();
            if (s_[p_] != '[') return false;
            kids_->clear();  // the last /Kids counts
            const bool ok = LeItens(0, [this](const Valor &item) {
                // The upper limit also makes the cast to 32 bits lossless.
                if (item.tipo != Valor::Tipo::Ref || item.ref <= 0 || item.ref > kMaiorNumeroPdf)
                    return false;
                kids_->push_back(static_cast<uint32_t>(item.ref));
                return true;
            });
            if (!ok) return false;
            // An empty list stands in for the references, so that keys and values keep
            // alternating.
            valor.tipo = Valor::Tipo::Lista;
        } else if (!LeValor(valor, profundidade + 1)) {
            return false;
        }
        v.itens.push_back(std::move(chave));
        v.itens.push_back(std::move(valor));
    }
}

bool Analisador::LeHexadecimal(Valor &v) {
    const size_t inicio = p_++;
    while (p_ < s_.size() && s_[p_] != '>') {
        if (!EspacoPdf(s_[p_]) && Hex(s_[p_]) < 0) return false;
        ++p_;
    }
    if (p_ >= s_.size()) return Acabou();
    ++p_;
    v.tipo = Valor::Tipo::Atomo;
    v.texto = std::string(s_.substr(inicio, p_ - inicio));
    return true;
}

bool Analisador::LeNumeroOuRef(Valor &v) {
    const std::string_view w = Palavra();
    // Checked before the word is judged: a cut "tru" would otherwise be refused as damage.
    if (curto_) return false;
    if (w == "true" || w == "false" || w == "null") {
        v.tipo = Valor::Tipo::Atomo;
        v.texto = std::string(w);
        return true;
    }
    if (!NumeroValido(w)) return false;
    v.tipo = Valor::Tipo::Atomo;
    v.texto = std::string(w);
    // "n g R" is a reference; an object number has at most ten digits (a
    // 64-bit sum: ten digits pass 2^31).
    if (!Digitos(w) || w.size() > 10) return true;
    // Two words are read ahead to look for the R. In "12 0 obj" they lead nowhere and the position
    // returns to just after the 12.
    const size_t depois = p_;
    const std::string_view g = Palavra();
    // The number itself is whole here, but "12 0" at the window's end could still become a
    // reference.
    if (curto_) return false;
    if (Digitos(g) && g.size() <= 5) {
        const std::string_view r = Palavra();
        if (curto_) return false;
        if (r == "R") {
            v.tipo = Valor::Tipo::Ref;
            v.ref = 0;
            for (const char d : w)
                v.ref = v.ref * 10 + (d - '0');
            v.texto.clear();
            return true;
        }
    }
    p_ = depois;
    return true;
}

bool Analisador::LeLiteral(Valor &v) {
    const size_t inicio = p_++;
    int nivel = 1;
    while (p_ < s_.size() && nivel > 0) {
        const char c = s_[p_++];
        if (c == '\\') {
            // Skips the escaped byte, so that "\)" does not close the string. In "(a (b) \) c)"
            // the level goes 1, 2, 1 and reaches 0 only at the last byte.
            if (p_ < s_.size()) ++p_;
        } else if (c == '(') {
            ++nivel;
        } else if (c == ')') {
            --nivel;
        }
    }
    if (nivel > 0) return Acabou();
    v.tipo = Valor::Tipo::Atomo;
    v.texto = std::string(s_.substr(inicio, p_ - inicio));
    return true;
}
