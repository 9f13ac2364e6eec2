// The interface's one script runs in the page and, for tile pictures, in a worker: the worker
// serves thumbnails and mounts nothing.
import { isThumbnailWorker, serveThumbnails, type ThumbnailWorkerScope } from './materials/thumbnails'

if (isThumbnailWorker()) serveThumbnails(self as unknown as ThumbnailWorkerScope)
else void import('./shell/boot')
