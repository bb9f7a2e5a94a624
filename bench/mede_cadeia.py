#!/usr/bin/env python3
"""Times a pipeline of programs that ends in a PDF file.

    mede_cadeia.py --execucoes R --pdf ARQUIVO [--aquecimento] -- CMD ARGS... [| CMD ARGS...]

The stages are joined by pipes as a shell would join them (the separator is
a lone "|"); standard error of every stage goes to /dev/null and the last
stage's standard output too (it writes ARQUIVO itself). Runs the pipeline R
times (one untimed run first with --aquecimento) and prints one line:

    mean_s  spread_s  rss_kib_stage1,rss_kib_stage2,...  pdf_bytes  pdf_pages

Wall time runs from starting the first stage to the end of the last one;
the spread is the standard deviation for three runs or more, half the range
for two, 0 for one. The peak resident memory of each stage is what
/usr/bin/time reports for it (its own peak or that of its biggest
descendant, so a script that starts a program counts the program), the
greatest over the runs. Each stage runs under /usr/bin/time rather than
straight from here: a process's peak counts the memory of the process it
was forked from until it starts its program, and that of this interpreter
(some 15 MiB) would hide a small program's own.
PDF bytes and pages are those of the last run's file (pages by pdfinfo).
A stage that fails fails the measurement (exit status 1).
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time


def estagios(argv):
    r, atual = [], []
    for a in argv:
        if a == "|":
            r.append(atual)
            atual = []
        else:
            atual.append(a)
    r.append(atual)
    if any(not e for e in r):
        sys.exit("mede_cadeia.py: empty stage")
    return r


def uma_vez(cadeia, pdf, pasta):
    if os.path.exists(pdf):
        os.remove(pdf)
    picos = [os.path.join(pasta, f"rss-{i}") for i in range(len(cadeia))]
    nulo = os.open(os.devnull, os.O_RDWR)
    pids = []
    entrada = nulo
    inicio = time.perf_counter()
    for i, cmd in enumerate(cadeia):
        ultimo = i == len(cadeia) - 1
        if ultimo:
            saida, proxima = nulo, None
        else:
            proxima, saida = os.pipe()
        cmd = ["/usr/bin/time", "-f", "%M", "-o", picos[i], *cmd]
        p = subprocess.Popen(cmd, stdin=entrada, stdout=saida, stderr=nulo, close_fds=True)
        if entrada != nulo:
            os.close(entrada)
        if not ultimo:
            os.close(saida)
        entrada = proxima
        pids.append(p.pid)
    falhou = False
    restam = set(pids)
    while restam:
        pid, status = os.waitpid(-1, 0)
        if pid in restam:
            restam.remove(pid)
            falhou = falhou or os.waitstatus_to_exitcode(status) != 0
    fim = time.perf_counter()
    os.close(nulo)
    if falhou:
        sys.exit(f"mede_cadeia.py: a stage failed: {' | '.join(' '.join(c) for c in cadeia)}")
    rss = []
    for arquivo in picos:
        with open(arquivo) as f:
            rss.append(int(f.read().split()[-1]))
    return fim - inicio, rss


def main(argv):
    execucoes, pdf, aquecimento = 1, None, False
    while argv and argv[0] != "--":
        a = argv.pop(0)
        if a == "--execucoes":
            execucoes = int(argv.pop(0))
        elif a == "--pdf":
            pdf = argv.pop(0)
        elif a == "--aquecimento":
            aquecimento = True
        else:
            sys.exit(f"mede_cadeia.py: unknown option {a}")
    if not argv or pdf is None:
        sys.exit(__doc__)
    cadeia = estagios(argv[1:])
    pasta = tempfile.mkdtemp()
    if aquecimento:
        uma_vez(cadeia, pdf, pasta)
    tempos, picos = [], [0] * len(cadeia)
    for _ in range(execucoes):
        t, rss = uma_vez(cadeia, pdf, pasta)
        tempos.append(t)
        picos = [max(a, b) for a, b in zip(picos, rss)]
    if len(tempos) >= 3:
        desvio = statistics.stdev(tempos)
    else:
        desvio = (max(tempos) - min(tempos)) / 2
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    paginas = next(int(l.split()[1]) for l in info.splitlines() if l.startswith("Pages:"))
    for arquivo in os.listdir(pasta):
        os.remove(os.path.join(pasta, arquivo))
    os.rmdir(pasta)
    print(f"{statistics.mean(tempos):.4f} {desvio:.4f} {','.join(map(str, picos))} "
          f"{os.path.getsize(pdf)} {paginas}")


if __name__ == "__main__":
    main(sys.argv[1:])
