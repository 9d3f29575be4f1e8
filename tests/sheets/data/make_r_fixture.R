# Writes r_book.xlsx, a workbook from another writer (R's openxlsx, which keeps
# its texts in the shared-strings part). Run from this folder:
#   Rscript make_r_fixture.R      (needs Debian's r-cran-openxlsx)
library(openxlsx)
d <- data.frame(country = c("Austria", "Belgium", "Austria"),
                gdp = c(1.25, NA, -3e10),
                stringsAsFactors = FALSE)
wb <- createWorkbook()
addWorksheet(wb, "Countries")
writeData(wb, "Countries", d)
addWorksheet(wb, "Notes")
writeData(wb, "Notes", "made by openxlsx")
saveWorkbook(wb, "r_book.xlsx", overwrite = TRUE)
