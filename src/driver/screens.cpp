// The help and version screens; see screens.h. Every row goes through the wrapping
// writer, which flushes each line, so nothing is lost when the screen ends the run.
#include "driver/screens.h"

#include "messages/messages.h"
#include "platform/process.h"

namespace karvel {

// Builds three text screens from fixed rows and a few shared constants, and ends the program after
// each. A screen opens with the same banner, sends its rows to the writer in reading order, and
// finishes with HALT, so control does not come back to the caller. Two screens end with a status
// their caller chooses, the other with a fixed one.
void SHOWHELP(int status) {
  BANNER(YearText, PurposeText);
  // Eleven is the width of the option column: three blanks, seven characters for the longest forms
  // such as -fNAMES, and one blank. A longer form needs this value and the padding of every option
  // row changed together.
  constexpr std::uint8_t Indent = 11;
  OUTPARA(Indent, " ");
  OUTPARA(Indent, "Usage:");
  // Only the first group comes from OptionLetters; the groups with arguments and the rows below
  // are literal text, so a new option has to be added here by hand as well.
  OUTPARA(Indent,
          JOINSTR<255>("   ", ProgName, " [-", OptionLetters,
                       "] [-e[cp]] [-fNAMES] [-nRANGE] [-oTAG] [-kKEY] dbfile... [> outfile]"));
  OUTPARA(Indent, " ");
  OUTPARA(Indent, "Options (if no option is given, -r -s is assumed):");
  OUTPARA(Indent, "   -h      Display this help screen");
  OUTPARA(Indent, "   -H      Display another help screen");
  OUTPARA(Indent, "   -b      Decode the binary fields of Visual FoxPro tables");
  OUTPARA(Indent, "   -c      Write each table as CSV rows of -j's values instead of the report");
  OUTPARA(Indent, "   -d      List deleted entries too, marked as deleted");
  OUTPARA(Indent, "   -e[cp]  Convert values to UTF-8 from code page cp (default: the table's)");
  OUTPARA(Indent, "   -fNAMES List only the fields NAMES, comma-separated, in that order");
  OUTPARA(Indent, "   -i      Show full names and decimals, and check each table");
  OUTPARA(Indent, "   -j      Write each table as JSON Lines instead of the report");
  OUTPARA(Indent, "   -kKEY   With -o, list only the entries whose key begins with KEY");
  OUTPARA(Indent, "   -l      List all entries to stdout");
  OUTPARA(Indent, "   -m      Show memo text instead of memo block numbers");
  OUTPARA(Indent, "   -nRANGE List only the entries RANGE: A-B, -B, A- or A");
  OUTPARA(Indent, "   -oTAG   List the entries in the order of index tag TAG (or file TAG.NDX)");
  OUTPARA(Indent, "   -p      Write each table as SQL for PostgreSQL (COPY)");
  OUTPARA(Indent, "   -q      Write each table as SQL for PostgreSQL and SQLite");
  OUTPARA(Indent, "   -r      Show number of records");
  OUTPARA(Indent, "   -s      Show structure");
  OUTPARA(Indent, "   -t      List all entries as a table, one line per entry");
  OUTPARA(Indent, "   -u      Unix mode; use <LF> as end-of-line in output. Default is <CR><LF>");
  OUTPARA(Indent, "   -v      Display version info");
  OUTPARA(Indent, "   -*      Display internal information (for debugging purposes)");
  // Must stay last: the function is declared noreturn, so running off its end would be undefined
  // behaviour.
  HALT(status);
}

void SHOWHLP2() {
  BANNER(YearText, PurposeText);
  OUTPARA(3, " ");
  OUTPARA(3, "Notes:");
  // The pieces form one paragraph that the closing OUTPARA ends. Each piece keeps its trailing
  // blank, or "had" and "been" would run together. The statuses are literals, so they must follow
  // ScreenStatus and AskedStatus by hand.
  OUTTEXT(3, "   The output is always directed to stdout. The exit status is 1 if help had ");
  OUTTEXT(3, "been displayed (0 after --help or --version), 255 in case of an error, 2 if ");
  OUTTEXT(3, "a name gave a warning or the table check found a table damaged, and ");
  OUTTEXT(3, "normally 0. Output resulting from multiple input files is appended to ");
  OUTTEXT(3, "stdout. Note that the processing order for wildcarded files depends on the ");
  OUTPARA(3, "order of the directory entries. The .DBF suffix is required!");
  OUTPARA(6, " ");
  OUTPARA(6, "Example:");
  OUTPARA(6, JOINSTR<255>("   ", ProgName, " -srl CDS.DBF LPS.DBF > MUSIC.TXT"));
  OUTTEXT(6, "      Display full information about the dBase files CDS.DBF and LPS.DBF and ");
  OUTPARA(6, "redirect the output to MUSIC.TXT.");
  HALT(ScreenStatus);
}

void SHOWVERS(int status) {
  BANNER(YearText, PurposeText);
  OUTPARA(0, " ");
  // Shows the fixed BuiltinName, where the help screens show ProgName.
  VERSLINE(BuiltinName, RevisionText);
  OUTPARA(0, " ");
  AUTHINFO();
  HALT(status);
}

}  // namespace karvel
