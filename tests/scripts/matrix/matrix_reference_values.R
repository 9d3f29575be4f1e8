# Reference values of the matrix script tests, computed with R:
#   Rscript tests/scripts/matrix/matrix_reference_values.R
# transpose_product_and_inverse_layout
X <- matrix(c(1, 3, 5, 2, 4, 6), 3)
print(t(X) %*% X)            # 35 44 / 44 56
print(X %*% t(X))            # 5 11 17 / 11 25 39 / 17 39 61
print(solve(t(X) %*% X))     # 2.333333 -1.833333 / -1.833333 1.458333
# factorisations_eigenvalues_and_determinants
A <- matrix(c(1, 4, 2, 5, 3, 6), 2)
print(svd(t(A))$d)           # 9.508032 0.7728696
M <- matrix(c(4, 2, 2, 5), 2)
print(t(chol(M)))            # lower factor 2 0 / 1 2
print(solve(t(chol(M))))     # inverse factor 0.5 0 / -0.25 0.5
print(eigen(matrix(c(0, 1, -1, 0), 2))$values)  # 0+1i 0-1i
print(eigen(M)$values)       # 6.561553 2.438447
print(det(M)); print(sum(diag(M)))              # 16, 9
Q <- matrix(c(1, 4, 5, 2, 5, 7, 3, 6, 9), 3)
print(qr(Q)$rank)            # 2
# subscripts_assignment_and_element_functions
print(exp(complex(real = c(0, 1), imaginary = 0)))  # 1, 2.718282
print(log(complex(real = -1, imaginary = 0)))       # 0 + 3.141593i
# nist_numacc4_mean_and_deviation
y <- c(100000002, rep(c(100000001, 100000003), 500)) / 10
print(c(mean(y), sd(y)), digits = 12)               # 10000000.2 0.1
