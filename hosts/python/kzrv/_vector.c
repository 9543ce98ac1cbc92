/*
 * _vector.c - the loops behind kzrv's kernels on arrays.
 *
 * apply(kind, function, outputs, inputs, pset, layout) calls a routine of
 * libkzrv, given by its address, once per element and writes its results
 * into the output buffers.  The loop runs in C with the GIL released, so
 * a kernel over an array costs what the C routine costs, and other Python
 * threads go on meanwhile.
 *
 * The outputs are writeable C-contiguous buffers of doubles, all of one
 * shape S.  Each input is a Python float (the same value for every
 * element) or a buffer of doubles of shape S with any strides, so that a
 * broadcast numpy view (strides 0 along the broadcast axes) is read in
 * place.  The caller checks and broadcasts; this module only checks that
 * the buffers agree, so a mistake never reads or writes outside them.
 *
 * kinds, after include/kzrv.h:
 *   KIND_D_D     y = f(a)                        kzrv_phid
 *   KIND_D_DDD   y = f(a, b, c)                  kzrv_bvn, kzrv_bvnd, kzrv_cdfbvn
 *   KIND_D_DPL   y = f(a, pset, layout)          kzrv_pr, kzrv_pc, kzrv_pfn
 *   KIND_RESID   y = f(a, pset, layout, &p, &q)  kzrv_residual: outputs y, p, q
 *   KIND_TRIPLE  y = f(u, v)                     kzrv_tvnd: u, v C-contiguous, 3 doubles
 *                                                per output element
 * and after include/lib_kzrv.h, every argument by address (each element
 * copied to a local first, so an unaligned buffer is read safely):
 *   KIND_P_D     y = f(&a)                       phid_, phi_
 *   KIND_P_DDD   y = f(&a, &b, &c)               bvn_, bvnd_
 *   KIND_OUT_D   f(&a, &y)                       phid_test__
 *   KIND_OUT_DDD f(&a, &b, &c, &y)               get_cdfbvn__
 *   KIND_OUT_DP  f(&a, pset, &y)                 get_pr_kzrv__, get_pc_kzrv__,
 *                                                get_pf_numerator_kzrv__
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdint.h>
#include <string.h>

enum {
  KIND_D_D, KIND_D_DDD, KIND_D_DPL, KIND_RESID, KIND_TRIPLE,
  KIND_P_D, KIND_P_DDD, KIND_OUT_D, KIND_OUT_DDD, KIND_OUT_DP, KIND_COUNT
};

static const int arity[KIND_COUNT] = {1, 3, 1, 1, 2, 1, 3, 1, 3, 1};
static const int outputs_of[KIND_COUNT] = {1, 1, 1, 3, 1, 1, 1, 1, 1, 1};

typedef double (*fn_d_d)(double);
typedef double (*fn_d_ddd)(double, double, double);
typedef double (*fn_d_dpl)(double, const double *, const int32_t *);
typedef double (*fn_resid)(double, const double *, const int32_t *, double *, double *);
typedef double (*fn_triple)(const double *, const double *);
typedef double (*fn_p_d)(const double *);
typedef double (*fn_p_ddd)(const double *, const double *, const double *);
typedef int32_t (*fn_out_d)(const double *, double *);
typedef int32_t (*fn_out_ddd)(const double *, const double *, const double *, double *);
typedef int32_t (*fn_out_dp)(const double *, const double *, double *);

#define MAX_IN 3
#define MAX_OUT 3

typedef struct {
  Py_buffer view;
  int held;
  double value; /* a scalar input */
} operand;

static int is_double_format(const char *format) {
  return format == NULL || strcmp(format, "d") == 0 || strcmp(format, "<d") == 0 ||
         strcmp(format, "=d") == 0 || strcmp(format, "@d") == 0;
}

static void release(operand *ops, int count) {
  for (int i = 0; i < count; ++i)
    if (ops[i].held) {
      PyBuffer_Release(&ops[i].view);
      ops[i].held = 0;
    }
}

/* One strided input: the byte offset of element `index` (C order) of shape
 * `shape`.  Scalars have no buffer and stay at offset 0. */
static Py_ssize_t offset_of(const operand *op, Py_ssize_t index, int ndim,
                            const Py_ssize_t *shape) {
  if (!op->held)
    return 0;
  Py_ssize_t off = 0;
  for (int d = ndim - 1; d >= 0; --d) {
    Py_ssize_t i = index % shape[d];
    index /= shape[d];
    off += i * op->view.strides[d];
  }
  return off;
}

/* Reads the double at p (any alignment a buffer may have). */
static inline double at(const char *p) {
  double v;
  memcpy(&v, p, sizeof v);
  return v;
}

/* One row of n elements: y[j] = f(a[j], ...), each input at its own
 * stride (0 for a scalar).  The pointers and strides are locals, so the
 * loop keeps them in registers. */
static void row_d_d(fn_d_d f, Py_ssize_t n, const char *a, Py_ssize_t sa, double *y) {
  for (Py_ssize_t j = 0; j < n; ++j)
    y[j] = f(at(a + j * sa));
}

static void row_d_ddd(fn_d_ddd f, Py_ssize_t n, const char *a, Py_ssize_t sa, const char *b,
                      Py_ssize_t sb, const char *c, Py_ssize_t sc, double *y) {
  for (Py_ssize_t j = 0; j < n; ++j)
    y[j] = f(at(a + j * sa), at(b + j * sb), at(c + j * sc));
}

static void row_d_dpl(fn_d_dpl f, Py_ssize_t n, const char *a, Py_ssize_t sa,
                      const double *pset, const int32_t *layout, double *y) {
  for (Py_ssize_t j = 0; j < n; ++j)
    y[j] = f(at(a + j * sa), pset, layout);
}

static void row_resid(fn_resid f, Py_ssize_t n, const char *a, Py_ssize_t sa,
                      const double *pset, const int32_t *layout, double *y, double *p,
                      double *q) {
  for (Py_ssize_t j = 0; j < n; ++j)
    y[j] = f(at(a + j * sa), pset, layout, p + j, q + j);
}

static void row_p_d(fn_p_d f, Py_ssize_t n, const char *a, Py_ssize_t sa, double *y) {
  for (Py_ssize_t j = 0; j < n; ++j) {
    const double x = at(a + j * sa);
    y[j] = f(&x);
  }
}

static void row_p_ddd(fn_p_ddd f, Py_ssize_t n, const char *a, Py_ssize_t sa, const char *b,
                      Py_ssize_t sb, const char *c, Py_ssize_t sc, double *y) {
  for (Py_ssize_t j = 0; j < n; ++j) {
    const double x = at(a + j * sa), u = at(b + j * sb), v = at(c + j * sc);
    y[j] = f(&x, &u, &v);
  }
}

static void row_out_d(fn_out_d f, Py_ssize_t n, const char *a, Py_ssize_t sa, double *y) {
  for (Py_ssize_t j = 0; j < n; ++j) {
    const double x = at(a + j * sa);
    (void)f(&x, y + j);
  }
}

static void row_out_ddd(fn_out_ddd f, Py_ssize_t n, const char *a, Py_ssize_t sa, const char *b,
                        Py_ssize_t sb, const char *c, Py_ssize_t sc, double *y) {
  for (Py_ssize_t j = 0; j < n; ++j) {
    const double x = at(a + j * sa), u = at(b + j * sb), v = at(c + j * sc);
    (void)f(&x, &u, &v, y + j);
  }
}

static void row_out_dp(fn_out_dp f, Py_ssize_t n, const char *a, Py_ssize_t sa,
                       const double *pset, double *y) {
  for (Py_ssize_t j = 0; j < n; ++j) {
    const double x = at(a + j * sa);
    (void)f(&x, pset, y + j);
  }
}

static PyObject *apply(PyObject *self, PyObject *args) {
  (void)self;
  int kind;
  unsigned long long address, pset_address, layout_address;
  PyObject *outs, *ins;
  if (!PyArg_ParseTuple(args, "iKO!O!KK", &kind, &address, &PyTuple_Type, &outs, &PyTuple_Type,
                        &ins, &pset_address, &layout_address))
    return NULL;
  if (kind < 0 || kind >= KIND_COUNT || address == 0) {
    PyErr_SetString(PyExc_ValueError, "apply: unknown kind or no function");
    return NULL;
  }
  if (PyTuple_GET_SIZE(ins) != arity[kind] || PyTuple_GET_SIZE(outs) != outputs_of[kind]) {
    PyErr_SetString(PyExc_ValueError, "apply: wrong number of inputs or outputs");
    return NULL;
  }
  const int n_in = arity[kind], n_out = outputs_of[kind];
  operand in[MAX_IN], out[MAX_OUT];
  memset(in, 0, sizeof in);
  memset(out, 0, sizeof out);

  for (int i = 0; i < n_out; ++i) {
    if (PyObject_GetBuffer(PyTuple_GET_ITEM(outs, i), &out[i].view,
                           PyBUF_WRITABLE | PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) < 0)
      goto fail;
    out[i].held = 1;
    if (!is_double_format(out[i].view.format) || out[i].view.itemsize != sizeof(double) ||
        out[i].view.len != out[0].view.len || out[i].view.ndim != out[0].view.ndim) {
      PyErr_SetString(PyExc_ValueError, "apply: outputs are doubles of one shape");
      goto fail;
    }
  }
  const int ndim = out[0].view.ndim;
  const Py_ssize_t n = out[0].view.len / (Py_ssize_t)sizeof(double);
  Py_ssize_t one = n;
  const Py_ssize_t *shape = ndim > 0 ? out[0].view.shape : &one;
  for (int i = 1; i < n_out; ++i)
    for (int d = 0; d < ndim; ++d)
      if (out[i].view.shape[d] != shape[d]) {
        PyErr_SetString(PyExc_ValueError, "apply: outputs are doubles of one shape");
        goto fail;
      }

  for (int i = 0; i < n_in; ++i) {
    PyObject *obj = PyTuple_GET_ITEM(ins, i);
    if (PyFloat_CheckExact(obj) && kind != KIND_TRIPLE) {
      in[i].value = PyFloat_AS_DOUBLE(obj);
      continue;
    }
    int flags = kind == KIND_TRIPLE ? (PyBUF_C_CONTIGUOUS | PyBUF_FORMAT)
                                    : (PyBUF_STRIDES | PyBUF_FORMAT);
    if (PyObject_GetBuffer(obj, &in[i].view, flags) < 0)
      goto fail;
    in[i].held = 1;
    const Py_buffer *v = &in[i].view;
    int agrees = is_double_format(v->format) && v->itemsize == (Py_ssize_t)sizeof(double);
    if (kind == KIND_TRIPLE) {
      agrees = agrees && v->len == 3 * n * (Py_ssize_t)sizeof(double);
    } else {
      agrees = agrees && v->ndim == ndim;
      for (int d = 0; agrees && d < ndim; ++d)
        agrees = v->shape[d] == shape[d];
    }
    if (!agrees) {
      PyErr_SetString(PyExc_ValueError, "apply: an input does not match the output's shape");
      goto fail;
    }
  }

  {
    double *y = out[0].view.buf;
    double *p = n_out > 1 ? out[1].view.buf : NULL;
    double *q = n_out > 2 ? out[2].view.buf : NULL;
    const double *pset = (const double *)(uintptr_t)pset_address;
    const int32_t *layout = (const int32_t *)(uintptr_t)layout_address;
    /* The innermost axis runs as a plain strided loop; the outer index
     * is recomputed once per row. */
    const Py_ssize_t inner = ndim > 0 ? shape[ndim - 1] : 1;
    Py_BEGIN_ALLOW_THREADS
    if (kind == KIND_TRIPLE) {
      const double *u = in[0].view.buf, *w = in[1].view.buf;
      fn_triple f = (fn_triple)(uintptr_t)address;
      for (Py_ssize_t j = 0; j < n; ++j)
        y[j] = f(u + 3 * j, w + 3 * j);
    } else if (inner > 0) {
      const char *base[MAX_IN];
      Py_ssize_t step[MAX_IN];
      for (Py_ssize_t row = 0; row < n; row += inner) {
        for (int i = 0; i < n_in; ++i) {
          base[i] = in[i].held ? (const char *)in[i].view.buf + offset_of(&in[i], row, ndim, shape)
                               : (const char *)&in[i].value;
          step[i] = in[i].held && ndim > 0 ? in[i].view.strides[ndim - 1] : 0;
        }
        switch (kind) {
        case KIND_D_D:
          row_d_d((fn_d_d)(uintptr_t)address, inner, base[0], step[0], y + row);
          break;
        case KIND_D_DDD:
          row_d_ddd((fn_d_ddd)(uintptr_t)address, inner, base[0], step[0], base[1], step[1],
                    base[2], step[2], y + row);
          break;
        case KIND_D_DPL:
          row_d_dpl((fn_d_dpl)(uintptr_t)address, inner, base[0], step[0], pset, layout,
                    y + row);
          break;
        case KIND_RESID:
          row_resid((fn_resid)(uintptr_t)address, inner, base[0], step[0], pset, layout,
                    y + row, p + row, q + row);
          break;
        case KIND_P_D:
          row_p_d((fn_p_d)(uintptr_t)address, inner, base[0], step[0], y + row);
          break;
        case KIND_P_DDD:
          row_p_ddd((fn_p_ddd)(uintptr_t)address, inner, base[0], step[0], base[1], step[1],
                    base[2], step[2], y + row);
          break;
        case KIND_OUT_D:
          row_out_d((fn_out_d)(uintptr_t)address, inner, base[0], step[0], y + row);
          break;
        case KIND_OUT_DDD:
          row_out_ddd((fn_out_ddd)(uintptr_t)address, inner, base[0], step[0], base[1], step[1],
                      base[2], step[2], y + row);
          break;
        default:
          row_out_dp((fn_out_dp)(uintptr_t)address, inner, base[0], step[0], pset, y + row);
          break;
        }
      }
    }
    Py_END_ALLOW_THREADS
  }
  release(in, n_in);
  release(out, n_out);
  Py_RETURN_NONE;

fail:
  release(in, n_in);
  release(out, n_out);
  return NULL;
}

static PyMethodDef methods[] = {
    {"apply", apply, METH_VARARGS,
     "apply(kind, function, outputs, inputs, pset, layout): a libkzrv routine over buffers."},
    {NULL, NULL, 0, NULL}};

static struct PyModuleDef module = {PyModuleDef_HEAD_INIT, "kzrv._vector",
                                    "Loops in C over buffers for kzrv's kernels.", -1, methods,
                                    NULL, NULL, NULL, NULL};

PyMODINIT_FUNC PyInit__vector(void) {
  PyObject *m = PyModule_Create(&module);
  if (m == NULL)
    return NULL;
  if (PyModule_AddIntConstant(m, "KIND_D_D", KIND_D_D) < 0 ||
      PyModule_AddIntConstant(m, "KIND_D_DDD", KIND_D_DDD) < 0 ||
      PyModule_AddIntConstant(m, "KIND_D_DPL", KIND_D_DPL) < 0 ||
      PyModule_AddIntConstant(m, "KIND_RESID", KIND_RESID) < 0 ||
      PyModule_AddIntConstant(m, "KIND_TRIPLE", KIND_TRIPLE) < 0 ||
      PyModule_AddIntConstant(m, "KIND_P_D", KIND_P_D) < 0 ||
      PyModule_AddIntConstant(m, "KIND_P_DDD", KIND_P_DDD) < 0 ||
      PyModule_AddIntConstant(m, "KIND_OUT_D", KIND_OUT_D) < 0 ||
      PyModule_AddIntConstant(m, "KIND_OUT_DDD", KIND_OUT_DDD) < 0 ||
      PyModule_AddIntConstant(m, "KIND_OUT_DP", KIND_OUT_DP) < 0) {
    Py_DECREF(m);
    return NULL;
  }
  return m;
}
