// A bare HTTP server on a free loopback port whose answers a test writes by hand: silence,
// bodies that stall halfway or never end, sizes no real server would send.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http'
import type { Socket } from 'node:net'

export interface LoopbackServer {
  url: string
  close(): Promise<void>
}

export type LoopbackHandler = (request: IncomingMessage, response: ServerResponse) => void

/** Without a handler the server accepts requests and never answers them. */
export async function startLoopbackServer(handler: LoopbackHandler = () => {}): Promise<LoopbackServer> {
  const sockets = new Set<Socket>()
  const server: Server = createServer((request, response) => {
    response.setHeader('access-control-allow-origin', '*')
    handler(request, response)
  })
  server.on('connection', (socket) => {
    sockets.add(socket)
    socket.on('close', () => sockets.delete(socket))
  })
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve))
  const { port } = server.address() as { port: number }
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => {
      for (const socket of sockets) socket.destroy()
      return new Promise((resolve) => server.close(() => resolve()))
    },
  }
}
