// The command table: one row per command number (pass-1 class, pass-2
// controller, $ERR cleared first). Commands whose subsystem is not part of
// this build run not_available.
#include "engine/commands/distrib/distrib.hpp"
#include "engine/commands/finance/finance.hpp"
#include "engine/commands/games/games.hpp"
#include "engine/dataio/data_commands.hpp"
#include "engine/expr/expr_commands.hpp"
#include "engine/files/file_command.hpp"
#include "engine/files/sample_commands.hpp"
#include "engine/interp/controllers.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/loops.hpp"
#include "engine/output/checkout.hpp"
#include "engine/regress/estimation.hpp"
#include "engine/regress/fcast_diagnose.hpp"
#include "engine/regress/tables_command.hpp"

namespace vk {

namespace {
const command_row rows[137] = {
    {pass1::D, nothing_block, false},      //   1 MENU
    {pass1::D, GENC, false},               //   2 GENR
    {pass1::N, READX, true},               //   3 READ
    {pass1::L, WRITEX, false},             //   4 PRINT
    {pass1::L, WRITEX, false},             //   5 WRITE
    {pass1::L, OLS, true},                 //   6 OLSQ
    {pass1::P, SETDIS, false},             //   7 SET
    {pass1::P, SETDIS, false},             //   8 DISPLAY
    {pass1::P, stop_block, false},         //   9 STOP
    {pass1::D, GENC, false},               //  10 IF
    {pass1::D, GENC, false},               //  11 SKIPIF
    {pass1::P, SMPL, true},                //  12 SAMPLE
    {pass1::D, DO_block, false},           //  13 DO
    {pass1::D, ignored_block, false},      //  14 RESTRICT
    {pass1::D, test_block, false},         //  15 TEST
    {pass1::P, EXECUTE_block, false},      //  16 EXECUTE
    {pass1::D, end_block, false},          //  17 END
    {pass1::P, HELP, false},               //  18 HELP
    {pass1::P, DUMPIT, false},             //  19 NAMES
    {pass1::P, ignored_block, false},      //  20 LAMBDA
    {pass1::D, format_block, false},       //  21 FORMAT
    {pass1::P, DIMEN, true},               //  22 DIMENSIO
    {pass1::P, DUMPIT, false},             //  23 DUMP
    {pass1::D, ENDO_block, false},         //  24 ENDO
    {pass1::L, not_available, false},      //  25 DELETE
    {pass1::L, not_available, true},       //  26 AUTO
    {pass1::L, STATS, true},               //  27 STATS
    {pass1::L, not_available, true},       //  28 PLOTS
    {pass1::L, not_available, true},       //  29 POOL
    {pass1::L, not_available, true},       //  30 GLS
    {pass1::P, not_available, false},      //  31 RENAME
    {pass1::P, SAVEX, false},              //  32 COMPRESS
    {pass1::D, nothing_block, false},      //  33 TITLE
    {pass1::P, SMPL, true},                //  34 TIME
    {pass1::L, not_available, true},       //  35 SORT
    {pass1::P, rewind_block, false},       //  36 REWIND
    {pass1::P, GAMCON, false},             //  37 GAMES
    {pass1::P, CHECK, false},              //  38 CHECKOUT
    {pass1::D, MATRIXC, false},            //  39 MATRIX
    {pass1::D, GENC, false},               //  40 GEN1
    {pass1::L, DISTR, true},               //  41 DISTRIB
    {pass1::N, not_available, true},       //  42 COPY
    {pass1::L, not_available, true},       //  43 BOX
    {pass1::L, not_available, true},       //  44 2SLS
    {pass1::L, SAVEX, false},              //  45 SAVE
    {pass1::N, SAVEX, false},              //  46 RESTORE
    {pass1::L, not_available, false},      //  47 SPREAD
    {pass1::P, parm_block, false},         //  48 PARM
    {pass1::L, FCAST, false},              //  49 FCAST
    {pass1::L, not_available, true},       //  50 SYSTEM
    {pass1::L, WRITEX, false},             //  51 LIST
    {pass1::L, not_available, true},       //  52 NLINEAR
    {pass1::L, not_available, true},       //  53 DLAGS
    {pass1::L, not_available, true},       //  54 INDEX
    {pass1::L, not_available, true},       //  55 PROBIT
    {pass1::L, not_available, true},       //  56 LOGIT
    {pass1::L, not_available, true},       //  57 TOBIT
    {pass1::L, not_available, true},       //  58 MLE
    {pass1::D, nothing_block, false},      //  59 EQ
    {pass1::D, nothing_block, false},      //  60 COEFFICI
    {pass1::D, ignored_block, false},      //  61 LAGS
    {pass1::D, endif_block, false},        //  62 ENDIF
    {pass1::P, SETDIS, false},             //  63 FILE
    {pass1::P, size_block, false},         //  64 SIZE
    {pass1::L, not_available, true},       //  65 PCOMPONE
    {pass1::P, not_available, false},      //  66 DEMONSTR
    {pass1::D, pause_block, false},        //  67 PAUSE
    {pass1::L, not_available, true},       //  68 USER
    {pass1::L, FCAST, false},              //  69 DIAGNOSE
    {pass1::L, not_available, true},       //  70 INSTRUME
    {pass1::P, TABLEC, false},             //  71 TABLES
    {pass1::L, not_available, true},       //  72 ARIMA
    {pass1::P, nothing_block, false},      //  73 GOTO
    {pass1::L, not_available, true},       //  74 BAYES
    {pass1::P, not_available, true},       //  75 CONFIDEN
    {pass1::P, SMPL, true},                //  76 SMPL
    {pass1::L, not_available, true},       //  77 ROBUST
    {pass1::D, inquire_command, false},    //  78 INQUIRE
    {pass1::L, not_available, true},       //  79 HETERO
    {pass1::D, DO_block, false},           //  80 PROCEDUR
    {pass1::D, PROCEND_block, false},      //  81 PROCEND
    {pass1::D, nothing_block, false},      //  82 ENDOGENO
    {pass1::D, nothing_block, false},      //  83 EXOGENOU
    {pass1::D, nothing_block, false},      //  84 LAGGED
    {pass1::D, GENC, false},               //  85 DERIVATI
    {pass1::D, GENC, false},               //  86 INTEGRAT
    {pass1::D, nothing_block, false},      //  87 IDENTITY
    {pass1::D, voskedit_block, false},     //  88 VOSKEDIT
    {pass1::P, stop_block, false},         //  89 QUIT
    {pass1::P, stop_block, false},         //  90 EXIT
    {pass1::L, IMLS, true},                //  91 IMLS
    {pass1::L, not_available, true},       //  92 COINTEGR
    {pass1::P, not_available, false},      //  93 CONVERT
    {pass1::D, GENC, false},               //  94 IF1
    {pass1::L, not_available, true},       //  95 LP
    {pass1::L, not_available, true},       //  96 NONPAR
    {pass1::L, nothing_block, false},      //  97 xxxxxxxx
    {pass1::L, not_available, true},       //  98 GME
    {pass1::L, not_available, true},       //  99 FLS
    {pass1::P, download_block, false},     // 100 DOWNLOAD
    {pass1::L, not_available, false},      // 101 VAR
    {pass1::L, not_available, false},      // 102 FUZZY
    {pass1::L, FINCON, false},             // 103 CALLOPTI
    {pass1::L, FINCON, false},             // 104 PUTOPTIO
    {pass1::L, PORCON, false},             // 105 PORTFOLI
    {pass1::L, TECHON, false},             // 106 STOCKGRA
    {pass1::D, format_block, false},       // 107 TIMEFMT
    {pass1::D, format_block, false},       // 108 AXISFMT
    {pass1::L, not_available, true},       // 109 GRAPH
    {pass1::L, not_available, true},       // 110 SMOOTH
    {pass1::P, reset_block, false},        // 111 RESET
    {pass1::L, not_available, true},       // 112 vosket1
    {pass1::L, not_available, true},       // 113 vosket2
    {pass1::P, not_available, true},       // 114 vosket3
    {pass1::P, not_available, true},       // 115 vosket4
    {pass1::L, not_available, true},       // 116 NAMEFMT
    {pass1::L, not_available, true},       // 117 QP
    {pass1::L, else_block, false},         // 118 ELSE
    {pass1::L, not_available, true},       // 119 PLS
    {pass1::L, nothing_block, false},      // 120 xxxxxxxx
    {pass1::L, nothing_block, false},      // 121 xxxxxxxx
    {pass1::L, nothing_block, false},      // 122 xxxxxxxx
    {pass1::L, nothing_block, false},      // 123 xxxxxxxx
    {pass1::L, nothing_block, false},      // 124 xxxxxxxx
    {pass1::L, nothing_block, false},      // 125 xxxxxxxx
    {pass1::L, nothing_block, false},      // 126 xxxxxxxx
    {pass1::L, nothing_block, false},      // 127 xxxxxxxx
    {pass1::L, nothing_block, false},      // 128 xxxxxxxx
    {pass1::L, nothing_block, false},      // 129 xxxxxxxx
    {pass1::L, nothing_block, false},      // 130 xxxxxxxx
    {pass1::L, nothing_block, false},      // 131 xxxxxxxx
    {pass1::L, nothing_block, false},      // 132 xxxxxxxx
    {pass1::L, nothing_block, false},      // 133 xxxxxxxx
    {pass1::L, nothing_block, false},      // 134 xxxxxxxx
    {pass1::L, nothing_block, false},      // 135 xxxxxxxx
    {pass1::D, result_area_block, false},  // 136 (result)
    {pass1::N, result_area_block, false},  // 137 (result)
};
const command_row out_of_range{pass1::N, nothing_block, false};
}  // namespace

const command_row& command_row_of(int k) {
  if (k < 1 || k > 137) return out_of_range;
  return rows[k - 1];
}

}  // namespace vk
