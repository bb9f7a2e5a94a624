// folimar-pdf: renders a folimar output stream to PDF and PNG.
#ifndef FOLIMAR_RENDER_FOLIMAR_PDF_H
#define FOLIMAR_RENDER_FOLIMAR_PDF_H

// The whole run: the options read, then the run they ask for (the stream
// in one process, in worker processes, one part of it, or a join of parts).
// Returns the exit status (0, or 255 on any error).
int ExecutaFolimarPdf(int argc, char **argv);

#endif
