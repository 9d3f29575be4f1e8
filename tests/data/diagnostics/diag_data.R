# Small data set of the DIAGNOSE script tests (30 rows, values rounded to
# 3 decimals so the stored text is exact): Rscript diag_data.R > diag30.txt
set.seed(20261216)
n <- 30
x1 <- round(runif(n, 1, 10), 3)
x2 <- round(rnorm(n, 5, 2), 3)
y <- round(2 + 1.5 * x1 - 0.8 * x2 + 0.4 * x1^1.5 * rnorm(n), 3)
write.table(data.frame(y, x1, x2), row.names = FALSE, col.names = FALSE)
