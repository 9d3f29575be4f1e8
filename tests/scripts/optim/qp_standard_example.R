# Reference values of qp_standard_example.vka and qp_errors_and_limits.vka.
library(quadprog)
Dmat <- diag(3); dvec <- c(0, 5, 0)
Amat <- matrix(c(-4, -3, 0, 2, 1, 0, 0, -2, 1), 3, 3); bvec <- c(-8, 2, 0)
s <- solve.QP(Dmat, dvec, Amat, bvec)
print(s$solution, digits = 10); print(s$value, digits = 10)
print(s$iact); print(s$Lagrangian, digits = 10)
# First row as an equality.
print(solve.QP(Dmat, dvec, Amat, bvec, meq = 1)$solution, digits = 10)
# Bounds 0 <= x <= (1, 1, 1.5).
Ab <- cbind(Amat, diag(3), -diag(3)); bb <- c(bvec, 0, 0, 0, -1, -1, -1.5)
sb <- solve.QP(Dmat, dvec, Ab, bb); print(sb$solution, digits = 10); print(sb$value, digits = 10)
