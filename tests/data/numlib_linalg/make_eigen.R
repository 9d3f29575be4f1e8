# Reference eigenvalues, eigenvectors and singular values for the
# linear-algebra tests. Run: Rscript make_eigen.R > eigen_svd.txt
options(digits = 17)
emit <- function(key, v) cat(key, formatC(v, digits = 17, format = "e"), "\n")
sym <- function(name, a) {
  e <- eigen(a, symmetric = TRUE)
  o <- order(e$values)
  cat("case sym", name, nrow(a), "\n")
  emit("a", as.vector(a))
  emit("values", e$values[o])
  emit("vectors", as.vector(e$vectors[, o]))
  cat("end\n")
}
gen <- function(name, a) {
  e <- eigen(a, only.values = TRUE)
  o <- order(Re(e$values), Im(e$values))
  cat("case gen", name, nrow(a), "\n")
  emit("a", as.vector(a))
  emit("re", Re(e$values)[o])
  emit("im", Im(e$values)[o])
  cat("end\n")
}
sv <- function(name, a) {
  cat("case svd", name, nrow(a), ncol(a), "\n")
  emit("a", as.vector(a))
  emit("d", svd(a)$d)
  cat("end\n")
}
sym("wilkinson7", matrix(c(3,1,0,0,0,0,0, 1,2,1,0,0,0,0, 0,1,1,1,0,0,0, 0,0,1,0,1,0,0,
                           0,0,0,1,1,1,0, 0,0,0,0,1,2,1, 0,0,0,0,0,1,3), 7))
m <- matrix(c(3,1,4,1,5,9, 2,6,5,3,5,8, 9,7,9,3,2,3, 8,4,6,2,6,4, 3,3,8,3,2,7), 6)
sym("gram5", crossprod(m))
sym("indefinite4", matrix(c(1,-2,3,0.5, -2,0,1,4, 3,1,-5,2, 0.5,4,2,7), 4))
gen("nonsym5", matrix(c(4,1,-2,0,3, 2,-1,5,1,0, 0,3,2,-4,1, 1,0,1,3,2, -3,2,0,1,1), 5))
gen("nonsym4", matrix(c(2,-1,0,3, 1,4,-2,1, 0,5,1,-1, 7,1,2,2), 4, byrow = TRUE))
sv("tall6x4", m[, 1:4])
sv("wide4x6", t(m[, 1:4]))
sv("rankdef5x3", cbind(m[1:5, 1], m[1:5, 2], m[1:5, 1] + 2 * m[1:5, 2]))
