#pragma once
/* The kernel status for a result of the device model (after ntddk.h). */
static inline NTSTATUS ModelStatus(int result) {
  switch (result) {
    case 0: return STATUS_SUCCESS;
    case 1: return STATUS_NO_SUCH_DEVICE;
    case 4: return STATUS_INVALID_PARAMETER;
    case 5: return STATUS_INVALID_DEVICE_REQUEST;
    default: return STATUS_UNSUCCESSFUL;
  }
}
