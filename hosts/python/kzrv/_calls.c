/*
 * _calls.c - the per-call path of kzrv.solve for one parameter set.
 *
 * solve_one(pset, tol, threads, method, select, sensitivities) takes one set as
 * the common case writes it (a list or tuple of 14 Python floats or ints,
 * or a one-dimensional numpy array of 14 float64), the options as plain
 * Python values, calls libkzrv's kzrv_solve and builds the Solution's
 * fields here, each value from the output the library's schema names for
 * it.  Anything else (another kind of input, options the library would
 * refuse) returns None: kzrv.solve then takes its general path, which
 * checks and words everything.  The library's routines, the fields of the
 * solve table and the Solution class come from configure(), once, from
 * the package's Python side; nothing here knows a rule of its own.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdint.h>
#include <string.h>

/* kzrv_options and the routines used, as include/kzrv.h declares them
 * (the size field keeps an older or newer library reading what it knows). */
typedef struct {
  int64_t size;
  double tol;
  int32_t threads;
  int32_t method;
  int64_t grid;
  int32_t select;
} options;

typedef int32_t (*solve_fn)(int64_t, const double *, const int32_t *, const options *, double *,
                            int32_t *, double *);
typedef void (*defaults_fn)(options *);
typedef const char *(*problem_fn)(const options *, int32_t);
typedef const char *(*word_fn)(int32_t);

enum { NSET = 14, VALUES = 10, INFO = 4, SENSITIVITIES = 42, MAX_FIELDS = 64 }; /* kzrv_row_width */
/* enum kzrv_field_source and kzrv_field_kind */
enum { SRC_ROW = 0, SRC_VALUES = 1, SRC_INFO = 2, SRC_STATUS = 3, SRC_MEANING = 4,
       SRC_SENSITIVITY = 5 };
enum { KIND_BOOLEAN = 2 };

typedef struct {
  PyObject *names; /* tuple of the field names */
  int count;
  int source[MAX_FIELDS], index[MAX_FIELDS], kind[MAX_FIELDS];
} table;

static struct {
  int ready;
  solve_fn solve;
  defaults_fn defaults;
  problem_fn problem;
  problem_fn start_problem; /* a selection that needs start sets */
  word_fn status_name, code_meaning;
  table fields[2]; /* without and with sensitivities */
  PyObject *methods; /* tuple of the method names, numbered from 0 */
  PyObject *selections; /* tuple of the selection names, numbered from 0 */
  PyObject *make;    /* Solution */
  PyObject *array;   /* numpy.ndarray, or None */
  PyObject *words;   /* dict: (source, number) -> str */
} the;

static int read_table(PyObject *listed, table *t) {
  /* listed: a tuple of (name, kind, source, index) */
  if (!PyTuple_Check(listed) || PyTuple_GET_SIZE(listed) > MAX_FIELDS) return -1;
  t->count = (int)PyTuple_GET_SIZE(listed);
  t->names = PyTuple_New(t->count);
  if (t->names == NULL) return -1;
  for (int i = 0; i < t->count; ++i) {
    PyObject *f = PyTuple_GET_ITEM(listed, i);
    PyObject *name;
    if (!PyArg_ParseTuple(f, "Uiii", &name, &t->kind[i], &t->source[i], &t->index[i])) return -1;
    if (t->source[i] < SRC_ROW || t->source[i] > SRC_SENSITIVITY || t->index[i] < 0 ||
        (t->source[i] == SRC_VALUES && t->index[i] >= VALUES) ||
        (t->source[i] >= SRC_INFO && t->source[i] <= SRC_MEANING && t->index[i] >= INFO) ||
        (t->source[i] == SRC_SENSITIVITY && t->index[i] >= SENSITIVITIES)) {
      PyErr_SetString(PyExc_ValueError, "configure: a field the solve table cannot have");
      return -1;
    }
    Py_INCREF(name);
    PyTuple_SET_ITEM(t->names, i, name);
  }
  return 0;
}

static PyObject *configure(PyObject *self, PyObject *args) {
  (void)self;
  unsigned long long solve, defaults, problem, start_problem, status_name, code_meaning;
  PyObject *plain, *with, *methods, *selections, *make, *array;
  if (!PyArg_ParseTuple(args, "KKKKKKO!O!O!O!OO", &solve, &defaults, &problem, &start_problem,
                        &status_name, &code_meaning, &PyTuple_Type, &plain, &PyTuple_Type, &with,
                        &PyTuple_Type, &methods, &PyTuple_Type, &selections, &make, &array))
    return NULL;
  if (the.ready) Py_RETURN_NONE;
  if (read_table(plain, &the.fields[0]) < 0 || read_table(with, &the.fields[1]) < 0) return NULL;
  the.solve = (solve_fn)(uintptr_t)solve;
  the.defaults = (defaults_fn)(uintptr_t)defaults;
  the.problem = (problem_fn)(uintptr_t)problem;
  the.start_problem = (problem_fn)(uintptr_t)start_problem;
  the.status_name = (word_fn)(uintptr_t)status_name;
  the.code_meaning = (word_fn)(uintptr_t)code_meaning;
  Py_INCREF(methods);
  Py_INCREF(selections);
  Py_INCREF(make);
  Py_INCREF(array);
  the.methods = methods;
  the.selections = selections;
  the.make = make;
  the.array = array;
  the.words = PyDict_New();
  if (the.words == NULL) return NULL;
  the.ready = 1;
  Py_RETURN_NONE;
}

/* A whole number or a float as a double; 0 (nothing set) for anything else. */
static int real_of(PyObject *o, double *out) {
  if (PyFloat_CheckExact(o)) {
    *out = PyFloat_AS_DOUBLE(o);
    return 1;
  }
  if (PyLong_CheckExact(o)) {
    *out = PyLong_AsDouble(o);
    if (*out == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      return 0;
    }
    return 1;
  }
  return 0;
}

static int set_of(PyObject *o, double *pset) {
  if (PyList_CheckExact(o) || PyTuple_CheckExact(o)) {
    if (PySequence_Fast_GET_SIZE(o) != NSET) return 0;
    PyObject **items = PySequence_Fast_ITEMS(o);
    for (int q = 0; q < NSET; ++q)
      if (!real_of(items[q], &pset[q])) return 0;
    return 1;
  }
  if (the.array != Py_None && Py_IS_TYPE(o, (PyTypeObject *)the.array)) {
    Py_buffer v;
    if (PyObject_GetBuffer(o, &v, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) < 0) {
      PyErr_Clear();
      return 0;
    }
    const int ok = v.ndim == 1 && v.itemsize == (Py_ssize_t)sizeof(double) &&
                   v.len == NSET * (Py_ssize_t)sizeof(double) && v.format != NULL &&
                   (strcmp(v.format, "d") == 0 || strcmp(v.format, "<d") == 0 ||
                    strcmp(v.format, "=d") == 0);
    if (ok) memcpy(pset, v.buf, sizeof(double) * NSET);
    PyBuffer_Release(&v);
    return ok;
  }
  return 0;
}

/* The number of a name in a tuple of the library's names, or -1. */
static int named(PyObject *name, PyObject *names) {
  if (!PyUnicode_CheckExact(name)) return -1;
  int found = -1;
  for (Py_ssize_t m = 0; m < PyTuple_GET_SIZE(names); ++m)
    if (PyUnicode_Compare(name, PyTuple_GET_ITEM(names, m)) == 0) found = (int)m;
  return found;
}

/* The library's word for a number (a status or a code's meaning), made once. */
static PyObject *word(int source, int32_t number) {
  PyObject *key = Py_BuildValue("(ii)", source, (int)number);
  if (key == NULL) return NULL;
  PyObject *w = PyDict_GetItemWithError(the.words, key);
  if (w != NULL) {
    Py_DECREF(key);
    Py_INCREF(w);
    return w;
  }
  if (PyErr_Occurred()) {
    Py_DECREF(key);
    return NULL;
  }
  const char *text = source == SRC_STATUS ? the.status_name(number) : the.code_meaning(number);
  w = PyUnicode_FromString(text == NULL ? "unknown" : text);
  if (w != NULL && PyDict_SetItem(the.words, key, w) < 0) Py_CLEAR(w);
  Py_DECREF(key);
  return w;
}

static PyObject *solve_one(PyObject *self, PyObject *args) {
  (void)self;
  PyObject *pset_obj, *tol_obj, *threads_obj, *method_obj, *select_obj, *sens_obj;
  if (!PyArg_ParseTuple(args, "OOOOOO", &pset_obj, &tol_obj, &threads_obj, &method_obj,
                        &select_obj, &sens_obj))
    return NULL;
  double pset[NSET], tol;
  if (!the.ready || !set_of(pset_obj, pset) || !real_of(tol_obj, &tol) ||
      !PyLong_CheckExact(threads_obj) || (sens_obj != Py_True && sens_obj != Py_False))
    Py_RETURN_NONE;
  int overflow = 0;
  const long threads = PyLong_AsLongAndOverflow(threads_obj, &overflow);
  if (overflow || threads < INT32_MIN || threads > INT32_MAX) Py_RETURN_NONE;
  options o;
  the.defaults(&o);
  o.tol = tol;
  o.threads = (int32_t)threads;
  if (method_obj != Py_None) {
    const int found = named(method_obj, the.methods);
    if (found < 0) Py_RETURN_NONE;
    o.method = found;
  }
  if (select_obj != Py_None) {
    const int found = named(select_obj, the.selections);
    if (found < 0) Py_RETURN_NONE;
    o.select = found;
  }
  const int with = sens_obj == Py_True;
  if (the.problem(&o, with) != NULL || the.start_problem(&o, 0) != NULL) Py_RETURN_NONE;
  double results[VALUES], sens[SENSITIVITIES];
  int32_t info[INFO];
  int32_t status;
  Py_BEGIN_ALLOW_THREADS
  status = the.solve(1, pset, NULL, &o, results, info, with ? sens : NULL);
  Py_END_ALLOW_THREADS
  if (status != 0) Py_RETURN_NONE;
  const table *t = &the.fields[with];
  PyObject *values = PyTuple_New(t->count);
  if (values == NULL) return NULL;
  for (int i = 0; i < t->count; ++i) {
    const int k = t->index[i];
    PyObject *v;
    switch (t->source[i]) {
      case SRC_ROW: v = PyLong_FromLong(1); break;
      case SRC_VALUES: v = PyFloat_FromDouble(results[k]); break;
      case SRC_SENSITIVITY: v = PyFloat_FromDouble(sens[k]); break;
      case SRC_INFO:
        v = t->kind[i] == KIND_BOOLEAN ? PyBool_FromLong(info[k] != 0) : PyLong_FromLong(info[k]);
        break;
      default: v = word(t->source[i], info[k]); break;
    }
    if (v == NULL) {
      Py_DECREF(values);
      return NULL;
    }
    PyTuple_SET_ITEM(values, i, v);
  }
  PyObject *out = PyObject_CallFunctionObjArgs(the.make, t->names, values, NULL);
  Py_DECREF(values);
  return out;
}

static PyMethodDef methods[] = {
    {"configure", configure, METH_VARARGS,
     "configure(solve, defaults, problem, start_problem, status_name, code_meaning, fields,"
     " fields_with, methods, selections, make, array): the library's routines and the solve table's fields, once."},
    {"solve_one", solve_one, METH_VARARGS,
     "solve_one(pset, tol, threads, method, select, sensitivities): the Solution of one set, or None."},
    {NULL, NULL, 0, NULL}};

static struct PyModuleDef module = {PyModuleDef_HEAD_INIT, "kzrv._calls",
                                    "The per-call path of kzrv.solve for one set.", -1, methods,
                                    NULL, NULL, NULL, NULL};

PyMODINIT_FUNC PyInit__calls(void) { return PyModule_Create(&module); }
