/* Faults and counts for the command-line tests, through LD_PRELOAD.
 *
 *   KZRV_SHIM_READ_LIMIT=N   read() of a regular file fails with EIO once
 *                            N bytes of regular files have been read
 *   KZRV_SHIM_THREAD_LOG=F   at exit, writes to F "created peak": the threads
 *                            started by pthread_create and the most alive at once
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The next definition of a function (ISO C has no cast from dlsym's object
 * pointer to a function pointer; the bytes are copied instead). */
static void next_symbol(void *function_pointer, size_t size, const char *name) {
  void *p = dlsym(RTLD_NEXT, name);
  memcpy(function_pointer, &p, size);
}

static long long read_so_far;

ssize_t read(int fd, void *buf, size_t count) {
  static ssize_t (*real_read)(int, void *, size_t);
  if (!real_read) next_symbol(&real_read, sizeof real_read, "read");
  const char *limit_text = getenv("KZRV_SHIM_READ_LIMIT");
  struct stat st;
  if (!limit_text || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return real_read(fd, buf, count);
  const long long limit = atoll(limit_text);
  if (read_so_far >= limit) {
    errno = EIO;
    return -1;
  }
  if ((long long)count > limit - read_so_far) count = (size_t)(limit - read_so_far);
  const ssize_t got = real_read(fd, buf, count);
  if (got > 0) read_so_far += got;
  return got;
}

static int created, alive, peak;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

struct start {
  void *(*routine)(void *);
  void *arg;
};

static void *counted(void *p) {
  struct start s = *(struct start *)p;
  free(p);
  pthread_mutex_lock(&lock);
  if (++alive > peak) peak = alive;
  pthread_mutex_unlock(&lock);
  void *result = s.routine(s.arg);
  pthread_mutex_lock(&lock);
  --alive;
  pthread_mutex_unlock(&lock);
  return result;
}

int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*routine)(void *), void *arg) {
  static int (*real_create)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
  if (!real_create) next_symbol(&real_create, sizeof real_create, "pthread_create");
  struct start *s = malloc(sizeof *s);
  if (!s) return EAGAIN;
  s->routine = routine;
  s->arg = arg;
  const int rc = real_create(thread, attr, counted, s);
  if (rc != 0) {
    free(s);
    return rc;
  }
  pthread_mutex_lock(&lock);
  ++created;
  pthread_mutex_unlock(&lock);
  return 0;
}

__attribute__((destructor)) static void report(void) {
  const char *path = getenv("KZRV_SHIM_THREAD_LOG");
  if (!path) return;
  FILE *f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "%d %d\n", created, peak);
  fclose(f);
}
