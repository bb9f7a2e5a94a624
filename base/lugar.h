// Where in the output a message of either program points: the job (the
// converter writes one document per job, and the renderer counts the
// stream's documents the same way) and the page of that job's document as
// the PDF numbers it, a back side being a page of its own. Both programs name
// a place through NomeDoLugar alone, so that one page is called the same in
// the converter's warnings and in the renderer's.
#pragma once

#include <string>
#include <string_view>

struct Lugar {
    long job = 0;     // 1-based
    long pagina = 0;  // 1-based, within the job's document; 0: the job as a whole
    // The key of the page's bill (folimar --chave), null when none is known:
    // what tells the operator which customer's bill to look at.
    const std::string *conta = nullptr;
};

// "job 2, pagina 5" (or "job 2" for the job as a whole), and ", conta KEY"
// with a bill's key.
std::string NomeDoLugar(const Lugar &l);

// A bill's key as messages and titles show it: its control bytes as %XX
// (two upper-case hex digits), every other byte as it is.
std::string ChaveMostrada(std::string_view chave);
