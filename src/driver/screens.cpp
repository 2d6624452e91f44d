// The help and version screens; see screens.h. Every row goes through the wrapping
// writer, which flushes each line, so nothing is lost when the screen ends the run.
#include "driver/screens.h"

#include "messages/messages.h"
#include "platform/process.h"

namespace karvel {

namespace {

constexpr int ScreenStatus = 1;

}  // namespace

void SHOWHELP() {
  BANNER(YearText, PurposeText);
  constexpr std::uint8_t Indent = 11;
  OUTPARA(Indent, " ");
  OUTPARA(Indent, "Usage:");
  OUTPARA(Indent, JOINSTR<255>("   ", ProgName, " [-", OptionLetters, "] dbfile... [> outfile]"));
  OUTPARA(Indent, " ");
  OUTPARA(Indent, "Options (if no option is given, -r -s is assumed):");
  OUTPARA(Indent, "   -h      Display this help screen");
  OUTPARA(Indent, "   -H      Display another help screen");
  OUTPARA(Indent, "   -d      List deleted entries too, marked as deleted");
  OUTPARA(Indent, "   -fNAMES List only the fields NAMES, comma-separated, in that order");
  OUTPARA(Indent, "   -l      List all entries to stdout");
  OUTPARA(Indent, "   -nRANGE List only the entries RANGE: A-B, -B, A- or A");
  OUTPARA(Indent, "   -r      Show number of records");
  OUTPARA(Indent, "   -s      Show structure");
  OUTPARA(Indent, "   -t      List all entries as a table, one line per entry");
  OUTPARA(Indent, "   -u      Unix mode; use <LF> as end-of-line in output. Default is <CR><LF>");
  OUTPARA(Indent, "   -v      Display version info");
  OUTPARA(Indent, "   -*      Display internal information (for debugging purposes)");
  HALT(ScreenStatus);
}

void SHOWHLP2() {
  BANNER(YearText, PurposeText);
  OUTPARA(3, " ");
  OUTPARA(3, "Notes:");
  OUTTEXT(3, "   The output is always directed to stdout. The exit status is 1 if help had ");
  OUTTEXT(3, "been displayed. It is 255 in case of an error and normally 0. Output ");
  OUTTEXT(3, "resulting from multiple input files is appended to stdout. Note that the ");
  OUTTEXT(3, "processing order for wildcarded files depends on the order of the directory ");
  OUTPARA(3, "entries. The .DBF suffix is required!");
  OUTPARA(6, " ");
  OUTPARA(6, "Example:");
  OUTPARA(6, JOINSTR<255>("   ", ProgName, " -srl CDS.DBF LPS.DBF > MUSIC.TXT"));
  OUTTEXT(6, "      Display full information about the dBase files CDS.DBF and LPS.DBF and ");
  OUTPARA(6, "redirect the output to MUSIC.TXT.");
  HALT(ScreenStatus);
}

void SHOWVERS() {
  BANNER(YearText, PurposeText);
  OUTPARA(0, " ");
  VERSLINE(BuiltinName, RevisionText);
  OUTPARA(0, " ");
  AUTHINFO();
  HALT(ScreenStatus);
}

}  // namespace karvel
